// The freedesktop notification service on the session bus, through GDBus. A
// thread of the notifier's own runs a GMainContext: every call to the service
// and every signal from it is handled there, so the ids the service hands out
// and the card keys they open are that thread's alone; show() only queues.
// Linked only into the programs that notify, so GIO enters no other.
#include <gio/gio.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/notification_text.hpp"
#include "platform/notifier.hpp"

namespace dashboard::platform {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* OBJECT_PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
constexpr const char* APP_NAME = "공문 처리 대시보드";
constexpr int CALL_TIMEOUT_MS = 5000;
// Notifications whose click is still kept; a desktop that never says it closed
// one does not make the map grow for ever.
constexpr std::size_t MAX_CLICKABLE = 64;

// The body may carry the service's markup: a "<" or "&" in a title must reach
// the user as itself.
std::string markup_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string error_text(GError* error) {
  std::string text = error && error->message ? error->message : "";
  if (error) g_error_free(error);
  return text;
}

class GdbusNotifier final : public Notifier {
 public:
  explicit GdbusNotifier(NotifierHooks hooks)
      : hooks_(std::move(hooks)), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] { run(); });
  }

  ~GdbusNotifier() override {
    // Quitting from inside the loop: a quit asked before the loop runs would be lost.
    invoke(+[](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  GdbusNotifier(const GdbusNotifier&) = delete;
  GdbusNotifier& operator=(const GdbusNotifier&) = delete;

  void show(const Notification& notification) override {
    {
      std::lock_guard lock(queue_mutex_);
      queue_.push_back(fitted_notification(notification));
    }
    invoke(+[](gpointer self) -> gboolean {
      static_cast<GdbusNotifier*>(self)->drain();
      return G_SOURCE_REMOVE;
    }, this);
  }

 private:
  void invoke(GSourceFunc function, gpointer data) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, function, data, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  void run() {
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus_) {
      // The watcher outlives a session bus that goes away; GIO's default would end it.
      g_dbus_connection_set_exit_on_close(bus_, FALSE);
      subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, INTERFACE, nullptr, OBJECT_PATH, nullptr,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, &GdbusNotifier::on_signal, this,
                                                         nullptr);
    } else {
      say_once("바탕화면 알림을 보여 줄 수 없습니다: 세션 버스에 연결하지 못했습니다 (" + error_text(error) + ")");
    }
    g_main_loop_run(loop_);
    if (bus_) {
      g_dbus_connection_signal_unsubscribe(bus_, subscription_);
      g_object_unref(bus_);
    }
    g_main_context_pop_thread_default(context_);
  }

  void drain() {
    for (;;) {
      Notification next;
      {
        std::lock_guard lock(queue_mutex_);
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      if (bus_) notify(next);
    }
  }

  GVariant* call(const char* method, GVariant* parameters, const char* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, SERVICE, OBJECT_PATH, INTERFACE, method, parameters,
                                                  G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS,
                                                  nullptr, &error);
    if (!reply) say_once("바탕화면 알림을 보여 줄 수 없습니다: 알림 서비스가 응답하지 않습니다 (" + error_text(error) + ")");
    return reply;
  }

  // Whether the service reads markup in the body: asked once it answers.
  bool reads_markup() {
    if (markup_known_) return markup_;
    GVariant* reply = call("GetCapabilities", nullptr, "(as)");
    if (!reply) return false;
    GVariantIter* caps = nullptr;
    g_variant_get(reply, "(as)", &caps);
    const gchar* cap = nullptr;
    while (g_variant_iter_next(caps, "&s", &cap)) {
      if (std::string_view(cap) == "body-markup") markup_ = true;
    }
    g_variant_iter_free(caps);
    g_variant_unref(reply);
    markup_known_ = true;
    return markup_;
  }

  void notify(const Notification& n) {
    const bool markup = reads_markup();
    if (!markup_known_) return;  // no service: said once, this one is lost
    const std::string body = markup ? markup_escaped(n.body) : n.body;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "열기");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GVariant* reply = call("Notify",
                           g_variant_new("(susssasa{sv}i)", APP_NAME, 0u, "", n.title.c_str(), body.c_str(), &actions,
                                         &hints, -1),
                           "(u)");
    if (!reply) return;
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (clickable_.size() >= MAX_CLICKABLE) clickable_.erase(clickable_.begin());
    clickable_[id] = n.card_key;
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                        GVariant* parameters, gpointer self) {
    static_cast<GdbusNotifier*>(self)->signal(name, parameters);
  }

  void signal(std::string_view name, GVariant* parameters) {
    guint32 id = 0;
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      auto it = clickable_.find(id);
      if (it == clickable_.end() || std::string_view(action) != "default") return;
      std::string key = it->second;
      if (hooks_.on_click) hooks_.on_click(key);
    } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      clickable_.erase(id);
    }
  }

  void say_once(const std::string& line) {
    if (told_) return;
    told_ = true;
    if (hooks_.log) hooks_.log(line);
  }

  NotifierHooks hooks_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::mutex queue_mutex_;  // guards queue_
  std::deque<Notification> queue_;
  // The notifier thread's alone:
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  bool markup_known_ = false;
  bool markup_ = false;
  std::map<guint32, std::string> clickable_;  // the service's id → the card a click opens
  bool told_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Notifier> desktop_notifier(NotifierHooks hooks) {
  return std::make_unique<GdbusNotifier>(std::move(hooks));
}

}  // namespace dashboard::platform
