/* Starts a program and reports when its window maps and when the home page's logo is first painted.
 *
 *   paintwatch [--y0 N] [--y1 N] [--row-step N] [--poll-ms N] [--timeout-ms N] [--shot FILE.ppm]
 *              -- program args...
 *
 * Prints "pid=N" and "t0_realtime_ms=T", then "map_ms=T" and "paint_ms=T" (milliseconds after
 * the fork, "NA" when not seen in time) on stdout, then stays until every process the program
 * started has ended: it is their subreaper, so helpers that detach themselves (a browser's crash
 * handler) stay in its tree, where they can be counted and ended by process id.
 *
 * "Painted" means: full-width rows of the root window (every row-step-th row in y0..y1, where
 * the logo lies for both programs) hold at least 1,000 pixels of the logo's bright cyan: the
 * first thing a player sees on the home page. A blank white frame, which a browser may show
 * before the page, does not count, nor does the dark window background, nor the background's
 * few small cyan dots.
 * Under Xvfb there is no compositor, so the root window's pixels are what a person would see.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The logo is drawn in the theme's cyan #4DEEEA (77, 238, 234) on the dark background; a fading
 * or anti-aliased edge is darker and does not count until it is nearly there. */
static int isLogoCyan(unsigned r, unsigned g, unsigned b) {
  return r <= 150 && g >= 190 && b >= 190;
}

static unsigned channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = __builtin_ctzl(mask);
  unsigned long v = (pixel & mask) >> shift;
  unsigned long max = mask >> shift;
  return (unsigned)(v * 255 / max);
}

/* Counts logo-cyan pixels of one screen row. */
static void scanRow(Display* d, Window root, int width, int y, long* cyan) {
  XImage* img = XGetImage(d, root, 0, y, (unsigned)width, 1, AllPlanes, ZPixmap);
  if (!img) return;
  const int direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
  const unsigned int* row = (const unsigned int*)img->data;
  for (int x = 0; x < width; ++x) {
    unsigned long p = direct ? row[x] : XGetPixel(img, x, 0);
    unsigned r = channel(p, img->red_mask), g = channel(p, img->green_mask),
             b = channel(p, img->blue_mask);
    if (isLogoCyan(r, g, b)) ++*cyan;
  }
  XDestroyImage(img);
}

/* 1 when the band shows the painted logo. Only every rowStep-th row is read: the watcher must
 * not take the CPU the watched program needs on a 2-core machine, and the 100 px high lettering
 * is crossed by several rows whatever its exact place. */
static int logoPainted(Display* d, Window root, int width, int y0, int y1, int rowStep) {
  long cyan = 0;
  for (int y = y0; y < y1; y += rowStep) scanRow(d, root, width, y, &cyan);
  /* The lettering gives a few hundred cyan pixels per row; the background's dots a handful. */
  return cyan >= 1000;
}

/* The whole screen as a binary PPM, to check by eye what was taken for the first paint. */
static void saveScreen(Display* d, Window root, int width, int height, const char* path) {
  XImage* img = XGetImage(d, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  FILE* f = img ? fopen(path, "wb") : NULL;
  if (f) {
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        unsigned char rgb[3] = {(unsigned char)channel(p, img->red_mask),
                                (unsigned char)channel(p, img->green_mask),
                                (unsigned char)channel(p, img->blue_mask)};
        fwrite(rgb, 1, 3, f);
      }
    }
    fclose(f);
  }
  if (img) XDestroyImage(img);
}

static void usage(void) {
  fprintf(stderr,
          "usage: paintwatch [--y0 N] [--y1 N] [--row-step N] [--poll-ms N] [--timeout-ms N]\n"
          "                  [--shot FILE.ppm] -- cmd...\n");
  exit(64);
}

int main(int argc, char** argv) {
  int y0 = 330, y1 = 510, rowStep = 8, pollMs = 10, timeoutMs = 30000, i = 1;
  const char* shot = NULL;
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (i + 1 >= argc) usage();
    if (strcmp(argv[i], "--y0") == 0)
      y0 = atoi(argv[++i]);
    else if (strcmp(argv[i], "--y1") == 0)
      y1 = atoi(argv[++i]);
    else if (strcmp(argv[i], "--shot") == 0)
      shot = argv[++i];
    else if (strcmp(argv[i], "--row-step") == 0)
      rowStep = atoi(argv[++i]);
    else if (strcmp(argv[i], "--poll-ms") == 0)
      pollMs = atoi(argv[++i]);
    else if (strcmp(argv[i], "--timeout-ms") == 0)
      timeoutMs = atoi(argv[++i]);
    else
      usage();
  }
  if (i >= argc || y1 <= y0 || rowStep < 1) usage();

  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "paintwatch: cannot open display\n");
    return 69;
  }
  Window root = DefaultRootWindow(d);
  int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  if (y1 > height) y1 = height;
  /* Top-level maps arrive as events on the root window. */
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  prctl(PR_SET_CHILD_SUBREAPER, 1);
  struct timespec wall;
  clock_gettime(CLOCK_REALTIME, &wall);
  double t0 = nowMs();
  pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 71;
  }
  if (child == 0) {
    /* A session of its own, so its whole tree can be found by session id later. */
    setsid();
    execvp(argv[i], argv + i);
    perror("paintwatch: exec");
    _exit(127);
  }
  printf("pid=%d\nt0_realtime_ms=%.1f\n", (int)child, wall.tv_sec * 1e3 + wall.tv_nsec / 1e6);
  fflush(stdout);

  double mapMs = -1, paintMs = -1;
  int status = 0;
  while (paintMs < 0 && nowMs() - t0 < timeoutMs) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && mapMs < 0) {
        XWindowAttributes a;
        /* Ignore small helper windows (tooltips, input-method stubs). */
        if (XGetWindowAttributes(d, ev.xmap.window, &a) && a.width >= 640 && a.height >= 360)
          mapMs = nowMs() - t0;
      }
    }
    if (logoPainted(d, root, width, y0, y1, rowStep)) {
      paintMs = nowMs() - t0;
      if (mapMs < 0) mapMs = paintMs;
      if (shot) saveScreen(d, root, width, height, shot);
      break;
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
    struct timespec pause = {0, (long)pollMs * 1000000L};
    nanosleep(&pause, NULL);
  }
  if (mapMs >= 0)
    printf("map_ms=%.1f\n", mapMs);
  else
    printf("map_ms=NA\n");
  if (paintMs >= 0)
    printf("paint_ms=%.1f\n", paintMs);
  else
    printf("paint_ms=NA\n");
  fflush(stdout);
  XCloseDisplay(d);

  /* Reap the program and anything of its that was handed to us, until none is left. */
  while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
  return paintMs >= 0 ? 0 : 2;
}
