/* vorn_quick_clicks WINDOW-ID X Y COUNT: sends an X window COUNT left clicks at window pixel
 * (X, Y), a press and a release each, all in one go: one flush to the server, so that the
 * window's program reads them in one batch, however busy the machine is. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: vorn_quick_clicks WINDOW-ID X Y COUNT\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "vorn_quick_clicks: no display\n");
    return 1;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  const int x = atoi(argv[2]), y = atoi(argv[3]), count = atoi(argv[4]);
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
  root = DefaultRootWindow(display);
  Status sent = 1;
  for (int i = 0; i < 2 * count && sent; ++i) {
    const int press = i % 2 == 0;
    XEvent event = {0};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = root;
    event.xbutton.subwindow = None;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = root_x;
    event.xbutton.y_root = root_y;
    event.xbutton.state = press ? 0 : Button1Mask;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    sent = XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
  }
  XFlush(display);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}
