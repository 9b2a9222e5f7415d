// The window on GTK 3 with WebKitGTK: a plain resizable window with the
// system's frame and no browser controls; page text stays selectable. With an
// application id it is one window per user and id (GtkApplication's
// uniqueness on the session bus): a second start asks the first, by its
// "show-url" action, to show its URL, and ends.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>

#include "platform/window.hpp"

namespace dashboard::platform {
namespace {

struct Shown {
  const WindowSpec* spec = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
};

void on_activate(GtkApplication* app, gpointer data) {
  auto* shown = static_cast<Shown*>(data);
  if (shown->window) {
    gtk_window_present(GTK_WINDOW(shown->window));
    return;
  }
  const WindowSpec& spec = *shown->spec;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), spec.url.c_str());
  // The application ends when its last window goes.
  gtk_application_add_window(app, GTK_WINDOW(window));
  gtk_widget_show_all(window);
  shown->window = window;
  shown->view = view;
}

void on_show_url(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* shown = static_cast<Shown*>(data);
  if (!shown->view) return;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(shown->view), g_variant_get_string(parameter, nullptr));
  gtk_window_present(GTK_WINDOW(shown->window));
}

}  // namespace

void run_window(const WindowSpec& spec, int&, char**& argv) {
  const bool unique = !spec.app_id.empty() && g_application_id_is_valid(spec.app_id.c_str());
  GtkApplication* app = gtk_application_new(unique ? spec.app_id.c_str() : nullptr,
                                            unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
  Shown shown{&spec};
  GSimpleAction* show_url = g_simple_action_new("show-url", G_VARIANT_TYPE_STRING);
  g_signal_connect(show_url, "activate", G_CALLBACK(on_show_url), &shown);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(show_url));
  g_object_unref(show_url);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &shown);

  // Without a session bus the registration still succeeds, as a window of its own.
  GError* error = nullptr;
  const bool registered = g_application_register(G_APPLICATION(app), nullptr, &error);
  if (error) g_error_free(error);
  if (registered && g_application_get_is_remote(G_APPLICATION(app))) {
    g_action_group_activate_action(G_ACTION_GROUP(app), "show-url", g_variant_new_string(spec.url.c_str()));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    // Kept: the entry ends at once, and releasing a registered application
    // outside g_application_run only draws GIO's warning.
    return;
  }
  // The arguments are the entry's own; GApplication would take any left as files to open.
  char fallback_name[] = "papyrn-dashboard";
  char* program_only[] = {argv && argv[0] ? argv[0] : fallback_name, nullptr};
  g_application_run(G_APPLICATION(app), 1, program_only);
  g_object_unref(app);
}

void show_start_failure(const std::string&, const std::string& message) { std::cerr << message << std::endl; }

}  // namespace dashboard::platform
