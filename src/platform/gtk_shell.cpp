// The GTK shell: the window "main" and its web view (served and set up by page_setup), the bridge
// (commands to the dispatcher, the shell's own services to this file), what the page may not do
// (foreign navigation, new windows, framework operations it does not use), close requests, automation.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/app_info.h"
#include "core/log.h"
#include "core/page_notices.h"
#include "core/text.h"
#include "platform/asset_server.h"
#include "platform/bridge.h"
#include "platform/bridge_script.h"
#include "platform/close_requests.h"
#include "platform/framework_ops.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_window_icon.h"
#include "platform/main_thread.h"
#include "platform/page_setup.h"
#include "platform/restart.h"
#include "platform/shell.h"
#include "platform/startup_watch.h"

namespace varno::platform {

namespace {

constexpr int kWidth = 1280, kHeight = 800, kMinWidth = 1100, kMinHeight = 700;

class Shell;

class ShellApp : public AppHandle {
 public:
  explicit ShellApp(Shell& shell) : shell_(shell) {}
  Dialogs& dialogs() override;
  void exit(int code) override;
  void restart() override;
  void notify_page(const std::string& notice) override;
  void startup_step(const std::optional<startup_progress::Step>& step) override;

 private:
  Shell& shell_;
};

class Shell {
 public:
  explicit Shell(ShellOptions options)
      : options_(std::move(options)),
        origins_(page_origins_from_environment(options_.automation)),
        dialogs_([this] { return window_ ? GTK_WINDOW(window_) : nullptr; }),
        app_(*this),
        closes_(
            [this](const std::string& script) {
              webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr);
            },
            [this] { destroy_window(); }) {}

  int run(int argc, char** argv);

  GtkDialogs& dialogs() { return dialogs_; }
  // Both may come from any thread; the first request to end decides the exit code.
  void request_exit(int code, bool restart);
  // From any thread; the page hears it once the main loop gets to it (a page still loading does not).
  void notify_page(const std::string& notice);
  StartupWatch& startup() { return startup_; }

 private:
  WebKitWebContext* make_context();
  void make_window();
  void end_loop();
  void start_up();

  // The page.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  Reply framework(const std::string& operation, const std::string& args);

  // Closing.
  void request_close();
  void destroy_window();

  // Automation.
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  ShellOptions options_;
  PageOrigins origins_;
  GtkDialogs dialogs_;
  ShellApp app_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;

  bool exit_requested_ = false;
  int exit_code_ = 0;
  bool restart_ = false;

  CloseRequests closes_;
  StartupWatch startup_;
};

Dialogs& ShellApp::dialogs() { return shell_.dialogs(); }
void ShellApp::exit(int code) { shell_.request_exit(code, false); }
void ShellApp::restart() { shell_.request_exit(0, true); }
void ShellApp::notify_page(const std::string& notice) { shell_.notify_page(notice); }
void ShellApp::startup_step(const std::optional<startup_progress::Step>& step) { shell_.startup().step(step); }

// ---- start and end ----

WebKitWebContext* Shell::make_context() {
  WebKitWebsiteDataManager* data = page_data(options_.data_dir, options_.data_dir_error);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(context);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&Shell::on_automation_started), this);
  }
  return context;
}

void Shell::make_window() {
  WebKitWebContext* context = make_context();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "varno", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::varno", G_CALLBACK(&Shell::on_script_message), this);
  // The bridge takes the application version as its wrapper's argument, so the page asks no message for it.
  const std::string bridge =
      fmt::format("(function (__varnoAppVersion) {{\n{}\n}})({});", kBridgeScript, json_text(kAppVersion));
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = page_settings();

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Shell::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Shell::on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&Shell::on_web_process_terminated), this);
  // The page (or an automation session) asking its view to close: as destroying the window.
  g_signal_connect(view_, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<Shell*>(self)->destroy_window(); }),
                   this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(kWindowTitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  set_window_icon(GTK_WINDOW(window_));
  // The minimum is the page's: the view may not shrink below it, so neither may the window.
  gtk_widget_set_size_request(GTK_WIDGET(view_), kMinWidth, kMinHeight);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<Shell*>(self)->request_close();
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<Shell*>(self);
                     shell->window_ = nullptr;
                     shell->view_ = nullptr;
                     shell->end_loop();
                   }),
                   this);

  gtk_widget_show_all(window_);
  webkit_web_view_load_uri(view_, origins_.start_page().c_str());
}

void Shell::request_exit(int code, bool restart) {
  run_on_main([this, code, restart] {
    if (exit_requested_) return;
    exit_requested_ = true;
    exit_code_ = code;
    restart_ = restart;
    if (window_)
      destroy_window();
    else
      end_loop();
  });
}

void Shell::notify_page(const std::string& notice) {
  run_on_main([this, script = fmt::format("window.varno && window.varno.__notice({})", json_text(notice))] {
    if (view_)
      webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

// The setup hook on a thread of its own, so the window keeps drawing; its dialogs (a failed restore's warning,
// a failed start's error) wait until it has returned, as behind a main thread that waited for it.
void Shell::start_up() {
  dialogs_.hold();
  startup_.start([this] { options_.setup(app_); },
                 [this] {
                   run_on_main([this] {
                     if (startup_.done()) dialogs_.release();
                   });
                   notify_page(std::string(notice::kStartupChanged));
                 });
}

void Shell::end_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

int Shell::run(int argc, char** argv) {
  mark_main_thread();
  // A restart passes the program what it was given, GTK's own options included.
  const std::vector<std::string> arguments =
      options_.arguments.empty() ? std::vector<std::string>(argv, argv + argc) : options_.arguments;
  // Without automation nothing may reach the page from outside: no remote inspector either.
  if (!options_.automation) {
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  disable_unused_gl();
  if (!gtk_init_check(&argc, &argv)) {
    log::error("varno_lib", "[FIX:startup] the desktop runtime stopped: no window can be opened",
               {{"error", "cannot open the display"}});
    return 1;
  }
  watch_inherited_children();
  make_window();

  // The window exists and the page has begun to load; start-up runs once the loop is running.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) -> gboolean {
        auto* shell = static_cast<Shell*>(self);
        if (shell->options_.setup) shell->start_up();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  dialogs_.shut_down();
  startup_.join();  // a window closed during the start-up: the file it prepares is left whole

  if (restart_) {
    start_again(arguments);
    return 1;
  }
  return exit_code_;
}

// ---- the page ----

gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
  return decide_page_policy(decision, type, static_cast<Shell*>(self)->origins_);
}

gboolean Shell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  ReplyFn answer = page_reply(reply);
  const char* page = shell->view_ ? webkit_web_view_get_uri(shell->view_) : nullptr;
  if (!page || !shell->origins_.accepts(page)) {
    log::warn(kShellLogTarget, "[FIX:shell] call from a foreign page refused",
              {{"uri", quoted_input(page ? page : "")}});
    answer({false, json_text("calls are accepted from the program's own page only")});
    return TRUE;
  }
  auto read = read_page_message(value);
  auto* message = std::get_if<PageMessage>(&read);
  if (!message) {
    log::warn(kShellLogTarget, "[FIX:shell] call refused", {{"reason", std::get<std::string>(read)}});
    answer({false, json_text(std::get<std::string>(read))});
    return TRUE;
  }
  if (message->kind == "framework") {
    answer(shell->framework(message->name, message->args));
    return TRUE;
  }
  if (message->kind != "invoke") {
    answer({false, json_text("malformed call")});
    return TRUE;
  }
  cmd::Payload payload;
  try {
    payload = cmd::parse_payload(message->args);
  } catch (const std::exception& e) {
    answer({false, json_text(e.what())});
    return TRUE;
  }
  if (!shell->options_.invoke || !shell->options_.invoke(message->name, std::move(payload), answer))
    answer({false, json_text(command_not_found_text(message->name))});
  return TRUE;
}

// The shell's own services; what each operation does is answer_framework's.
Reply Shell::framework(const std::string& operation, const std::string& args_text) {
  auto close_window = [this](bool destroy) {
    // Answered first; the window goes once the answer is on its way.
    g_idle_add(destroy ? +[](gpointer self) -> gboolean {
      static_cast<Shell*>(self)->destroy_window();
      return G_SOURCE_REMOVE;
    }
                       : +[](gpointer self) -> gboolean {
                           static_cast<Shell*>(self)->request_close();
                           return G_SOURCE_REMOVE;
                         },
               this);
  };
  return answer_framework(
      operation, args_text,
      {[this] { return startup_.status_json(); }, options_.first_screen_shown, closes_, close_window});
}

void Shell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<Shell*>(self)->closes_.forget("page load");
}

void Shell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  log::warn(kShellLogTarget, "[FIX:shell] the page's process ended", {{"reason", static_cast<int>(reason)}});
  static_cast<Shell*>(self)->closes_.forget("web process ended");
}

// ---- closing ----

// The title bar's close button, the system's close, or the page's window.close.
void Shell::request_close() {
  if (window_) closes_.request(view_ != nullptr);
}

void Shell::destroy_window() {
  closes_.cancel_timer();
  if (window_) gtk_widget_destroy(window_);
}

// ---- automation ----

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  name_automation_session(session);
  // The session drives the main window; it never gets a window of its own.
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                     return static_cast<Shell*>(s)->view_;
                   }),
                   self);
}

}  // namespace

void take_toolkit_options(int& argc, char**& argv) {
  // GDK reads its variables while it reads its options.
  disable_unused_gl();
  gtk_parse_args(&argc, &argv);
}

int run_shell(int argc, char** argv, ShellOptions options) {
  // Outlives the event loop on purpose: a worker still finishing a command may touch its dialogs.
  auto* shell = new Shell(std::move(options));
  return shell->run(argc, argv);
}

}  // namespace varno::platform
