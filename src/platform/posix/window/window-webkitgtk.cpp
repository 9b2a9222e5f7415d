// The window on GTK 3 with WebKitGTK: a plain resizable window with the
// system's frame and no browser controls; page text stays selectable.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>

#include "platform/window.hpp"

namespace dashboard::platform {

void run_window(const WindowSpec& spec, int& argc, char**& argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), spec.url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
}

void show_start_failure(const std::string&, const std::string& message) { std::cerr << message << std::endl; }

}  // namespace dashboard::platform
