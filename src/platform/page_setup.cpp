// The page's data folder, the varno:// scheme and its answers, the web view's settings and the GL
// environment of the window's page.
#include "platform/page_setup.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_info.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/asset_server.h"
#include "platform/bridge.h"

namespace varno::platform {

WebKitWebsiteDataManager* page_data(const std::optional<std::filesystem::path>& data_dir, const std::string& error) {
  if (!data_dir) {
    // The setup hook reports the same failure; the page still loads, with nothing kept.
    log::warn(kShellLogTarget, "[FIX:startup] no data folder for the web view, keeping nothing", {{"error", error}});
    return webkit_website_data_manager_new_ephemeral();
  }
  const auto dir = *data_dir / "webview";
  return webkit_website_data_manager_new("base-data-directory", (dir / "data").c_str(), "base-cache-directory",
                                         (dir / "cache").c_str(), nullptr);
}

void register_page_scheme(WebKitWebContext* context) {
  constexpr const char* kScheme = "varno";
  webkit_web_context_register_uri_scheme(
      context, kScheme, [](WebKitURISchemeRequest* request, gpointer) { answer_page_request(request); }, nullptr,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

void answer_page_request(WebKitURISchemeRequest* request) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<ServedFile> file;
  if (is_page_of(uri, kOwnOrigin)) file = serve(uri.substr(kOwnOrigin.size()));
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(file->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

WebKitSettings* page_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The page is drawn by the processor into one bitmap instead of composited in layers: a flat page of
  // forms and lists needs no layers, and the compositor's tiles and GL state held most of the page
  // process's memory (about 60 MB on the login screen, 100 MB on the sales screen with its catalog).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

gboolean decide_page_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, const PageOrigins& origins) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && origins.accepts(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  log::warn(kShellLogTarget,
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? "[FIX:shell] new window refused"
                                                                  : "[FIX:shell] navigation refused",
            {{"uri", quoted_input(uri ? uri : "")}});
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void name_automation_session(WebKitAutomationSession* session) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(kAppVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
}

void disable_unused_gl() {
  // Without these GTK sets GLX up at start and WebKit probes its DMA-BUF renderer, together about 60 ms of
  // every launch. Whoever starts the program with either set keeps their choice.
  setenv("GDK_GL", "disable", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace varno::platform
