// GTK dialogs. Every GTK call happens on the main thread; file choosers block only the worker that asked.
#include "platform/gtk_dialogs.h"

#include <clocale>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "platform/dialog_labels.h"
#include "platform/main_thread.h"

namespace varno::platform {

// Puts the GTK work of message boxes and file choosers on the main thread, whichever thread asks.
// A message reports its closing through a callback, while a file choice shares a Choice between
// the asking worker, which sleeps on cv_, and the chooser's response handler, which fills it in
// and wakes the worker. Shutting down wakes the sleepers too. The mutex covers the outcome and the
// shut-down flag; the queue of held messages relies on staying on the main thread instead.
struct GtkDialogs::Choice {
  GtkFileChooserAction action;
  std::string title;
  std::string default_name;
  std::vector<FileFilter> filters;
  bool done = false;  // guarded by GtkDialogs::mu_
  // Empty both before an answer and after a cancel, so done is what tells the two apart; written
  // under the same lock.
  std::optional<std::filesystem::path> result;
};

namespace {

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error: return GTK_MESSAGE_ERROR;
    case MessageKind::Warning: return GTK_MESSAGE_WARNING;
    case MessageKind::Info: break;
  }
  return GTK_MESSAGE_INFO;
}

// The language of the toolkit's own labels in the dialog: the locale GTK set at its start (LC_MESSAGES)
// and the languages gettext reads with it.
DialogLanguage toolkit_language() {
  // A null second argument only queries the locale and changes nothing.
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  // A null answer becomes an empty text, which dialog_language takes for English without looking
  // at the names.
  return dialog_language(locale ? locale : "", names);
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters, DialogLanguage language) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, dialog_label(f.name, language).c_str());
    // Extensions come without their dot: "db" becomes the pattern "*.db". All patterns of one
    // entry go into one filter, so a file matching any of them is listed.
    for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

}  // namespace

void GtkDialogs::show_message(const std::string& title, const std::string& text, MessageKind kind,
                              std::function<void()> on_closed) {
  // The texts are copied in because this may run long after the caller's references have ended. It
  // is good for one run only, since on_closed is moved out when the dialog is built.
  auto show = [this, title, text, kind, on_closed = std::move(on_closed)]() mutable {
    // Asked at showing time, so a window that went away while the message waited gives null and
    // the dialog is shown without a parent and not modal.
    GtkWindow* parent = parent_();
    // Passing the text through "%s" keeps a percent sign in it, as in "50% done", from being read
    // as a printf directive.
    GtkWidget* dialog = gtk_message_dialog_new(parent, parent ? GTK_DIALOG_MODAL : GtkDialogFlags{}, message_type(kind),
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    auto* closed = new std::function<void()>(std::move(on_closed));
    // Whatever closes it (its button, Escape, the title bar) ends in one response.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
          auto* fn = static_cast<std::function<void()>*>(data);
          // Destroying the dialog disconnects this handler, but GLib holds the closure until the
          // running call returns, so fn stays valid for the callback below.
          gtk_widget_destroy(GTK_WIDGET(d));
          if (*fn) (*fn)();
          *fn = nullptr;
        }),
        closed, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags{});
    gtk_widget_show(dialog);
  };
  // held_ is read when this task runs, not when the message was asked for, so a message requested
  // before release() but reached after it is shown directly.
  run_on_main([this, show = std::move(show)]() mutable {
    if (held_)
      waiting_.push_back(std::move(show));
    else
      show();
  });
}

void GtkDialogs::hold() { held_ = true; }

void GtkDialogs::release() {
  held_ = false;
  // The queue is emptied before the first message is shown, so one that asks for another message
  // cannot alter the list being walked.
  for (auto& show : std::exchange(waiting_, {})) show();
}

// Runs on the main thread and returns once the chooser is shown; the answer arrives later in the
// response handler, which stores it for the worker waiting in choose().
void GtkDialogs::open_chooser(const std::shared_ptr<Choice>& choice) {
  const bool saving = choice->action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const DialogLanguage language = toolkit_language();
  GtkFileChooserNative* native = gtk_file_chooser_native_new(choice->title.c_str(), parent_(), choice->action,
                                                             dialog_label(saving ? "_Save" : "_Open", language).c_str(),
                                                             dialog_label("_Cancel", language).c_str());
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  if (saving) {
    // The toolkit asks before accepting the name of an existing file, so a path returned for
    // saving may already exist.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Unset, the chooser starts in the program's working folder, which is wherever it was started from
    // (often a system folder); the person's own home folder is where a saved file is looked for later.
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    gtk_file_chooser_set_current_name(chooser, choice->default_name.c_str());
  }
  add_filters(chooser, choice->filters, language);
  struct Pending {
    GtkDialogs* self;
    std::shared_ptr<Choice> choice;
  };
  // Holds its own share of the Choice, which therefore outlives a choose() that returned early at
  // shut-down. The response handler takes ownership and frees it.
  auto* pending = new Pending{this, choice};
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                     std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                     std::optional<std::filesystem::path> result;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // The name is GLib's allocation, hence g_free. A null name leaves the
                       // result empty, which the worker sees just as it sees a cancel.
                       if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         result = std::filesystem::path(name);
                         g_free(name);
                       }
                     }
                     {
                       // Both fields change under the lock that the wait tests them with, so the
                       // worker cannot see done without its result or miss the wake-up.
                       std::lock_guard lk(p->self->mu_);
                       p->choice->result = std::move(result);
                       p->choice->done = true;
                     }
                     p->self->cv_.notify_all();
                     // Drops the reference gtk_file_chooser_native_new gave us; the parent window
                     // does not own a native chooser.
                     g_object_unref(d);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

std::optional<std::filesystem::path> GtkDialogs::choose(GtkFileChooserAction action, const std::string& title,
                                                        const std::string& default_name,
                                                        const std::vector<FileFilter>& filters) {
  auto choice = std::make_shared<Choice>(Choice{action, title, default_name, filters, false, std::nullopt});
  if (on_main_thread()) {
    // Never asked here (the main thread must not wait on a person); answered rather than deadlocked.
    log::warn("varno_platform::dialogs", "[FIX:shell] file dialog asked on the main thread, answered as cancelled");
    return std::nullopt;
  }
  {
    // Tested before posting, and again by the wait below, so a shut-down that falls between the
    // two still ends the call.
    std::lock_guard lk(mu_);
    if (shut_down_) return std::nullopt;
  }
  run_on_main([this, choice] { open_chooser(choice); });
  std::unique_lock lk(mu_);
  // The condition is tested before sleeping, so an answer that came first is not missed, and a
  // wake-up meant for another worker's choice sends this one back to sleep.
  cv_.wait(lk, [&] { return choice->done || shut_down_; });
  // An answer wins over a shut-down: if both have happened by the time the worker wakes, the
  // chosen path is still returned.
  return choice->done ? choice->result : std::nullopt;
}

std::optional<std::filesystem::path> GtkDialogs::save_file(const std::string& title, const std::string& default_name,
                                                           const std::vector<FileFilter>& filters) {
  return choose(GTK_FILE_CHOOSER_ACTION_SAVE, title, default_name, filters);
}

std::optional<std::filesystem::path> GtkDialogs::open_file(const std::string& title,
                                                           const std::vector<FileFilter>& filters) {
  // The empty default name has no effect here, as open_chooser() sets a name only when saving.
  return choose(GTK_FILE_CHOOSER_ACTION_OPEN, title, "", filters);
}

void GtkDialogs::shut_down() {
  {
    std::lock_guard lk(mu_);
    // Set under the lock so that a worker between testing its condition and falling asleep cannot
    // miss the notification that follows.
    shut_down_ = true;
  }
  cv_.notify_all();
}

}  // namespace varno::platform
