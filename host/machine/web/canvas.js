// The page's side of the web screen (an emscripten JS library): the calls
// that screen_web.cpp makes. The state they share with the page's set-up
// (page.js) is the object GemPage, made there before the program starts.
mergeInto(LibraryManager.library, {
  // The room for the canvas in the browser window, in device pixels.
  gemweb_room: function (width, height) {
    var room = GemPage.room();
    HEAP32[width >> 2] = room[0];
    HEAP32[height >> 2] = room[1];
  },

  // Sizes the canvas to the screen and takes the palette: pens 0..255 as
  // 0x00RRGGBB words at palette. Each screen pixel shows as shape_x by
  // shape_y pixels at scale 1; scale 0 fits the browser window. 0 when the
  // canvas is ready, -1 when the browser refuses a canvas of that size.
  gemweb_open: function (width, height, scale, shape_x, shape_y, palette) {
    return GemPage.open(width, height, scale, shape_x, shape_y,
                        HEAPU32.subarray(palette >> 2, (palette >> 2) + 256));
  },

  // Copies the n rectangles at rects (x, y, w, h as 32-bit words) of the
  // framebuffer at pixels (one pen index a byte, stride width) into the
  // canvas; shows or hides the pointer.
  gemweb_present: function (pixels, rects, n, pointer_hidden) {
    GemPage.present(HEAPU8, pixels, HEAP32, rects >> 2, n, pointer_hidden !== 0);
  },

  // Yields to the browser until an input record is waiting, or timeout_ms
  // have passed (-1: no timeout). Returns at once when one is waiting.
  gemweb_wait__deps: ['$Asyncify'],
  gemweb_wait: function (timeout_ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      GemPage.sleep(timeout_ms, wakeUp);
    });
  },

  // Moves at most max input records (6 words each) into out; their number.
  gemweb_take: function (out, max) {
    return GemPage.take(HEAP32, out >> 2, max);
  },
});
