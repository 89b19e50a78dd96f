/* navohost.c: stands in for the host application that shows devices in its
   own window. It opens an 800 by 600 window, prints the window's X id on a
   line of its own and keeps the window until it is killed or the window is
   closed. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

int main(void)
{
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "navohost: no display\n");
        return 1;
    }
    int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 800, 600, 0,
                                   BlackPixel(d, screen), 0x3c4650);
    XStoreName(d, w, "navohost");
    XSizeHints hints = {0};
    hints.flags = USPosition | USSize;
    hints.width = 800;
    hints.height = 600;
    XSetWMNormalHints(d, w, &hints);
    Atom closing = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &closing, 1);
    XSelectInput(d, w, StructureNotifyMask | ExposureMask);
    XMapWindow(d, w);
    /* The id only once the window is mapped: the caller may use it at once. */
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    printf("%lu\n", (unsigned long)w);
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == closing)
            break;
    }
    XCloseDisplay(d);
    return 0;
}
