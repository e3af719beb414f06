// What the window's page is kept, served and drawn with: its data folder, the program's own scheme and its
// answers, the web view's settings, and the environment GTK and WebKit start in.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace varno::platform {

// Where the page keeps its local storage and the rest of its data: "webview" in the data folder, so it stays
// with the program's origin from run to run; without a data folder nothing is kept (a WARN with `error`).
// A new reference.
WebKitWebsiteDataManager* page_data(const std::optional<std::filesystem::path>& data_dir, const std::string& error);

// The program's own scheme "varno" on `context`, answered by answer_page_request, secure and CORS-enabled.
void register_page_scheme(WebKitWebContext* context);

// Answers a varno:// request from the asset table, with the content type and the page's
// Content-Security-Policy; a request outside the program's origin, or for nothing, is answered "not found".
void answer_page_request(WebKitURISchemeRequest* request);

// The web view's settings: scripts on, no windows opened by script, no developer tools, no navigation
// gestures, the page drawn without layers. A new reference.
WebKitSettings* page_settings();

class PageOrigins;

// The decide-policy signal's answer: a navigation within the program's origins goes ahead; another origin, a
// dropped file, a new window are refused and logged, and the page stays what it is.
gboolean decide_page_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, const PageOrigins& origins);

// Gives an automation session the program's name and version.
void name_automation_session(WebKitAutomationSession* session);

// Called before GTK starts: GL that neither GTK nor WebKit needs for a page drawn without layers.
void disable_unused_gl();

}  // namespace varno::platform
