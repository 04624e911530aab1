// The page around the program (an emscripten pre-js): the host's settings
// from the page's address, the program's folder in the browser's storage,
// the canvas and its scale, and the browser's keyboard, mouse, pen and touch
// gathered as input records for the program's next wait.
//
// GemPage is the one state of the page's side. Its input queue is bounded
// (moves coalesce with a move at the tail; when full, the newest record is
// dropped); a waiting program is woken by the first record or its timeout.
// The program's folder (/revazi) is an IDBFS mount: loaded before the program
// starts, written back whenever the program waits for input with a file in
// it changed, and once more when the page is hidden or the program ends. What the browser has stored is
// outside input: every stored entry is checked before the mount reads it,
// and one that is damaged or foreign is moved to a database of its own
// (ASIDE), so that it can neither stop the page nor be overwritten.
var GemPage = (function () {
  'use strict';

  // The address's settings and the host variables they stand for.
  var SETTINGS = {
    screen: 'GEMHOST_SCREEN', pixel: 'GEMHOST_PIXEL', aes: 'GEMHOST_AES',
    clock: 'GEMHOST_CLOCK', time: 'GEMHOST_TIME', scale: 'GEMHOST_SCALE',
  };
  var APPDIR = '/revazi';
  var ASIDE = 'revazi-set-aside';
  var QUEUE = 256;
  // A whole factor of device pixels is kept when it covers this much of the
  // limiting side; else the screen takes a crisp non-integer scale.
  var WHOLE_COVERS = 0.95;

  // KeyboardEvent.code to the USB usage code (what SDL calls a scancode).
  var USAGE = {
    Escape: 41, Backquote: 53, Minus: 45, Equal: 46, Backspace: 42, Tab: 43,
    BracketLeft: 47, BracketRight: 48, Enter: 40, Semicolon: 51, Quote: 52,
    Backslash: 49, IntlBackslash: 100, Comma: 54, Period: 55, Slash: 56, Space: 44,
    CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74,
    PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80,
    ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85,
    NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, NumpadDecimal: 99,
    ContextMenu: 101, Help: 117, Undo: 122, NumpadParenLeft: 182, NumpadParenRight: 183,
  };
  var i;
  for (i = 0; i < 26; i++) USAGE['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (i = 1; i <= 9; i++) USAGE['Digit' + i] = 29 + i;
  USAGE.Digit0 = 39;
  for (i = 1; i <= 12; i++) USAGE['F' + i] = 57 + i;
  for (i = 1; i <= 9; i++) USAGE['Numpad' + i] = 88 + i;
  USAGE.Numpad0 = 98;
  var MODIFIERS = {
    ShiftLeft: 1, ShiftRight: 1, ControlLeft: 1, ControlRight: 1, AltLeft: 1, AltRight: 1,
  };

  var g = {
    state: 'loading',     // loading, running, ended, failed
    message: '',
    width: 0, height: 0, scale: 0, shapeX: 1, shapeY: 1, shown: 0,
    canvas: null, ctx: null, image: null, pixels32: null, pens: new Uint32Array(256),
    queue: [], waker: null, timer: 0, idleWaiters: [],
    down: false, lshift: false, rshift: false,
    storage: true, stamp: '', syncing: false, again: false, syncs: 0,
    presents: 0, wakes: 0, firstFrameMs: -1, firstIdleMs: -1,
    busyMs: 0, presentMs: 0, hidden: null, scaleSaid: false,  // the main thread's time in the program, and in its presents
    errors: [], aside: [], notes: [], clicks: { t: -1e9, x: -99, y: -99, n: 0 }, pointer: -1,
  };

  function element(id) { return document.getElementById(id); }

  function say(text) {
    g.message = text;
    var m = element('message');
    if (m) m.textContent = text;
  }

  function fail(text) {
    g.state = 'failed';
    say(text);
    resolveIdle();
  }

  // The settings of the address as host variables; throws an Error that
  // names what is wrong. A value reaches the program as bytes, so only
  // printable ASCII is taken: anything else (a NUL among it) would be cut
  // or read otherwise than the address shows.
  function settingsOf(search) {
    var env = {};
    new URLSearchParams(search).forEach(function (value, key) {
      if (!Object.prototype.hasOwnProperty.call(SETTINGS, key))
        throw new Error("the page's address has no setting '" + key + "'; the settings are " +
                        Object.keys(SETTINGS).join(', '));
      if (Object.prototype.hasOwnProperty.call(env, SETTINGS[key]))
        throw new Error("the page's address gives '" + key + "' twice");
      if (!/^[\x20-\x7E]*$/.test(value))
        throw new Error("the page's address setting '" + key +
                        "' holds a character that is not printable ASCII");
      env[SETTINGS[key]] = value;
    });
    return env;
  }

  // The host's messages name its variables; the page's reader knows the
  // address's names.
  function pageWords(text) {
    return text.replace(/^gemhost: /, '').replace(/GEMHOST_([A-Z]+)/g, function (all, name) {
      var key = name.toLowerCase();
      return Object.prototype.hasOwnProperty.call(SETTINGS, key) ? key : all;
    });
  }

  // ------------------------------------------------------------ storage

  // What identifies the folder's contents: each entry's name, time and size.
  function snapshot() {
    var now = Date.now(), parts = [], fresh = false;
    var names = FS.readdir(APPDIR).sort();
    names.forEach(function (name) {
      if (name === '.' || name === '..') return;
      var st = FS.stat(APPDIR + '/' + name);
      var t = st.mtime.getTime();
      if (t >= now) fresh = true;
      parts.push(name, t, st.size);
    });
    var t0 = FS.stat(APPDIR).mtime.getTime();
    if (t0 >= now) fresh = true;
    parts.push(t0);
    // A change within the current millisecond could be followed by another
    // within it that no time would tell apart: such a snapshot never matches.
    return fresh ? '' : parts.join('/');
  }

  // Checks what the browser stored for the program's folder, before the
  // mount reads it: the folder's own entry must be a folder, every other one
  // a regular file of the folder itself, with its bytes. A file whose time
  // alone is damaged keeps its bytes, with the time of now; anything else
  // that is wrong is moved to the ASIDE database and named in g.aside.
  // Resolves in every case: a storage that cannot be read is the mount's
  // to report.
  function checkStored() {
    var DIR = 0x4000, FILE = 0x8000, TYPE = 0xF000;
    return new Promise(function (resolve) {
      var idb;
      try {
        idb = window.indexedDB;
      } catch (e) {
        idb = null;
      }
      if (!idb) {
        resolve();
        return;
      }
      var req;
      try {
        req = idb.open(APPDIR);
      } catch (e) {
        resolve();
        return;
      }
      req.onerror = function (e) {
        e.preventDefault();
        resolve();
      };
      req.onblocked = function () { resolve(); };
      req.onsuccess = function () {
        var db = req.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) {
          db.close();
          resolve();
          return;
        }
        var bad = [], repaired = [];
        var tx = db.transaction(['FILE_DATA'], 'readwrite');
        var store = tx.objectStore('FILE_DATA');
        store.openCursor().onsuccess = function (event) {
          var cursor = event.target.result;
          if (!cursor) return;
          var key = cursor.key, v = cursor.value, why = '';
          var inside = typeof key === 'string' && key.indexOf(APPDIR + '/') === 0;
          var name = inside ? key.slice(APPDIR.length + 1) : '';
          var mode = v && typeof v === 'object' ? v.mode : undefined;
          if (typeof key !== 'string' || (key !== APPDIR && (!inside || name === '' || name.indexOf('/') >= 0)))
            why = 'not of the program\'s folder';
          else if (!v || typeof v !== 'object' || typeof mode !== 'number')
            why = 'no entry the page made';
          else if (key === APPDIR ? (mode & TYPE) !== DIR : (mode & TYPE) !== FILE)
            why = key === APPDIR ? 'not a folder' : (mode & TYPE) === DIR ? 'a folder, not a file' : 'not a file';
          else if (key !== APPDIR && !(ArrayBuffer.isView(v.contents) && !(v.contents instanceof DataView)))
            why = 'its contents are missing';
          if (why) {
            bad.push({ key: key, value: v, why: why, shown: inside && name ? name : String(key) });
            cursor.delete();
          } else if (!(v.timestamp instanceof Date) || isNaN(v.timestamp.getTime())) {
            v.timestamp = new Date();
            repaired.push(name || key);
            cursor.update(v);
          }
          cursor.continue();
        };
        tx.oncomplete = function () {
          db.close();
          repaired.forEach(function (n) { g.notes.push(n + ' had a damaged date and keeps its contents'); });
          if (!bad.length) {
            resolve();
            return;
          }
          bad.forEach(function (b) { g.aside.push(b.shown + ' (' + b.why + ')'); });
          keepAside(idb, bad, resolve);
        };
        tx.onerror = function (e) {
          e.preventDefault();
          db.close();
          resolve();
        };
      };
    });
  }

  // The entries taken out of the folder, kept in ASIDE with why and when.
  function keepAside(idb, entries, done) {
    var req;
    try {
      req = idb.open(ASIDE, 1);
    } catch (e) {
      done();
      return;
    }
    req.onupgradeneeded = function () { req.result.createObjectStore('entries', { autoIncrement: true }); };
    req.onerror = function (e) {
      e.preventDefault();
      done();
    };
    req.onsuccess = function () {
      var db = req.result, tx = db.transaction(['entries'], 'readwrite');
      entries.forEach(function (b) {
        try {
          tx.objectStore('entries').add({ key: b.key, value: b.value, why: b.why, when: new Date() });
        } catch (e) {
          // An entry the browser cannot copy is dropped from the folder all the same.
        }
      });
      tx.oncomplete = tx.onerror = tx.onabort = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        db.close();
        done();
      };
    };
  }

  function sync() {
    if (g.syncing) {
      g.again = true;
      return;
    }
    g.syncing = true;
    FS.syncfs(false, function (err) {
      g.syncing = false;
      if (err && g.storage) {
        g.storage = false;
        say('The browser refused to store the settings; they last until the page is closed.');
      }
      if (g.again) {
        g.again = false;
        sync();
        return;
      }
      g.syncs++;
    });
  }

  // Writes the folder back when it has changed since the last look.
  g.persist = function (always) {
    if (!g.storage) return;
    var now;
    try {
      now = snapshot();
    } catch (e) {
      return;
    }
    if (!always && now !== '' && now === g.stamp) return;
    g.stamp = now;
    sync();
  };

  // The text of a file in the program's folder, or null.
  g.file = function (name) {
    try {
      return FS.readFile(APPDIR + '/' + String(name).replace(/\//g, ''), { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  };

  // ------------------------------------------------------------ canvas

  // The room for the canvas: the browser window less the bar, in device
  // pixels.
  g.room = function () {
    var ratio = window.devicePixelRatio || 1;
    var bar = element('bar');
    return [Math.floor(window.innerWidth * ratio),
            Math.floor((window.innerHeight - (bar ? bar.offsetHeight : 0)) * ratio)];
  };

  // The scale of the screen in device pixels for the room: the scale the
  // address asks for where it fits, else the largest whole one that does;
  // without one asked, the largest whole factor that covers at least
  // WHOLE_COVERS of the limiting side; else the largest scale that fits, not
  // a whole number (nearest neighbour keeps it crisp: each screen pixel is
  // then as wide as the others to one device pixel). Answers the scale and
  // what to say when the asked one does not fit.
  g.scaleFor = function (room, w, h, asked) {
    var most = Math.min(room[0] / w, room[1] / h);
    if (asked > 0 && asked <= most) return [asked, ''];
    var whole = Math.floor(most), k;
    var limiting = room[0] / w <= room[1] / h ? [w, room[0]] : [h, room[1]];
    if (whole >= 1 && (asked > 0 || whole * limiting[0] >= WHOLE_COVERS * limiting[1])) k = whole;
    else k = most;
    if (!(k > 0)) k = 1;
    var note = asked > 0 ? 'The scale ' + asked + ' does not fit this window; the screen is shown at ' +
                           (k === Math.floor(k) ? k : k.toFixed(2)) + '.' : '';
    return [k, note];
  };

  function fit() {
    if (!g.canvas || !g.width) return;
    var ratio = window.devicePixelRatio || 1;
    var w = g.width * g.shapeX, h = g.height * g.shapeY;
    var chosen = g.scaleFor(g.room(), w, h, g.scale);
    var k = chosen[0];
    // In device pixels: the CSS size divides by the ratio.
    g.canvas.style.width = (w * k / ratio) + 'px';
    g.canvas.style.height = (h * k / ratio) + 'px';
    g.shown = k;
    if (chosen[1]) say(chosen[1]);
    else if (g.scaleSaid) say(g.ready);
    g.scaleSaid = chosen[1] !== '';
  }

  g.open = function (width, height, scale, shapeX, shapeY, palette) {
    var canvas = element('screen');
    if (!canvas) return -1;
    try {
      canvas.width = width;
      canvas.height = height;
      g.ctx = canvas.getContext('2d', { willReadFrequently: true });
      g.image = g.ctx.createImageData(width, height);
    } catch (e) {
      return -1;
    }
    if (!g.ctx || canvas.width !== width || canvas.height !== height) return -1;
    g.canvas = canvas;
    g.width = width;
    g.height = height;
    g.scale = scale;
    g.shapeX = shapeX;
    g.shapeY = shapeY;
    g.pixels32 = new Uint32Array(g.image.data.buffer);
    // ImageData is R, G, B, A in memory: on a little-endian word, A B G R.
    for (var p = 0; p < 256; p++) {
      var c = palette[p];
      g.pens[p] = (0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >>> 16 & 0xFF)) >>> 0;
    }
    fit();
    canvas.focus();
    return 0;
  };

  // The n rectangles at words at.. of words (x, y, w, h each) of the
  // framebuffer at pixels of heap, into the canvas; nothing is allocated.
  g.present = function (heap, pixels, words, at, n, hidden) {
    var t0 = performance.now();
    var w = g.width, out = g.pixels32, pens = g.pens;
    for (var r = 0; r < n; r++) {
      var k = at + 4 * r;
      var x = words[k], y = words[k + 1], rw = words[k + 2], rh = words[k + 3];
      for (var row = y; row < y + rh; row++) {
        var from = pixels + row * w + x, to = row * w + x, end = to + rw;
        while (to < end) out[to++] = pens[heap[from++]];
      }
      g.ctx.putImageData(g.image, 0, 0, x, y, rw, rh);
    }
    if (hidden !== g.hidden) {
      g.hidden = hidden;
      g.canvas.style.cursor = hidden ? 'none' : 'default';
    }
    if (g.presents++ === 0) g.firstFrameMs = performance.now();
    g.presentMs += performance.now() - t0;
  };

  // ------------------------------------------------------------ waiting

  function resolveIdle() {
    var waiters = g.idleWaiters;
    g.idleWaiters = [];
    waiters.forEach(function (w) { w(g.state); });
  }

  function idle() { return g.waker !== null && g.timer === 0 && g.queue.length === 0; }

  function wake() {
    var w = g.waker;
    if (!w) return;
    g.waker = null;
    if (g.timer) clearTimeout(g.timer);
    g.timer = 0;
    g.wakes++;
    var t0 = performance.now();
    try {
      w();
    } catch (e) {
      // The program's end unwinds through here.
      if (e instanceof ExitStatus || e === 'unwind') return;
      throw e;
    } finally {
      g.busyMs += performance.now() - t0;
    }
  }

  g.sleep = function (timeout, wakeUp) {
    if (g.queue.length > 0 || g.state !== 'running') {
      wakeUp();
      return;
    }
    g.waker = wakeUp;
    if (timeout >= 0) {
      g.timer = setTimeout(wake, timeout);
    } else {
      // The program waits for the player: what it wrote is stored now (not
      // at each frame of an animation, whose waits have a timeout).
      g.persist(false);
      if (g.firstIdleMs < 0) g.firstIdleMs = performance.now();
      resolveIdle();
    }
  };

  // Resolves, with the page's state, when the program waits for input with
  // nothing left for it, or has ended.
  g.whenIdle = function () {
    return new Promise(function (resolve) {
      if (idle() || g.state !== 'running') resolve(g.state);
      else g.idleWaiters.push(resolve);
    });
  };

  g.take = function (heap, at, max) {
    var n = Math.min(max, g.queue.length);
    for (var k = 0; k < n; k++) {
      var rec = g.queue[k];
      for (var j = 0; j < 6; j++) heap[at + 6 * k + j] = rec[j] | 0;
    }
    g.queue.splice(0, n);
    return n;
  };

  function post(rec) {
    if (g.state !== 'running') return;
    while (rec.length < 6) rec.push(0);
    var tail = g.queue[g.queue.length - 1];
    if (rec[0] === 3 && tail && tail[0] === 3) g.queue[g.queue.length - 1] = rec;
    else if (g.queue.length < QUEUE) g.queue.push(rec);
    if (g.waker) setTimeout(wake, 0);
  }

  // ------------------------------------------------------------ input

  function kstate(e) {
    if (!e.shiftKey) g.lshift = g.rshift = false;
    var k = 0;
    if (g.rshift) k |= 1;
    if (g.lshift || (e.shiftKey && !g.rshift)) k |= 2;
    if (e.ctrlKey) k |= 4;
    if (e.altKey) k |= 8;
    return k;
  }

  function point(e) {
    var r = g.canvas.getBoundingClientRect();
    var x = Math.floor((e.clientX - r.left) * g.width / r.width);
    var y = Math.floor((e.clientY - r.top) * g.height / r.height);
    return [Math.min(Math.max(x, 0), g.width - 1), Math.min(Math.max(y, 0), g.height - 1)];
  }

  function listen() {
    window.addEventListener('keydown', function (e) {
      if (!g.canvas || e.metaKey) return;  // the system's own shortcuts
      if (e.code === 'ShiftLeft') g.lshift = true;
      if (e.code === 'ShiftRight') g.rshift = true;
      var ks = kstate(e);
      if (MODIFIERS[e.code]) {
        post([2, ks]);
      } else if (USAGE[e.code]) {
        post([1, USAGE[e.code], ks, e.getModifierState('CapsLock') ? 1 : 0, e.repeat ? 1 : 0]);
      } else {
        return;
      }
      e.preventDefault();
    });
    window.addEventListener('keyup', function (e) {
      if (!g.canvas || e.metaKey) return;
      if (e.code === 'ShiftLeft') g.lshift = false;
      if (e.code === 'ShiftRight') g.rshift = false;
      if (MODIFIERS[e.code] || USAGE[e.code]) {
        post([2, kstate(e)]);
        e.preventDefault();
      }
    });
    window.addEventListener('blur', function () {
      g.lshift = g.rshift = false;
      post([2, 0]);
    });
    // Mouse, pen and touch alike, as pointer events: one pointer at a time
    // is the GEM mouse, its first button (or the touch) the left button. A
    // touch has no position before it lands, so the pointer moves there
    // first; a second press soon after the first, near it, is a double
    // click, as the mouse's own count would say.
    var canvas = element('screen');
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('pointerdown', function (e) {
      if (!g.canvas || e.button !== 0 || g.pointer !== -1) return;
      e.preventDefault();
      canvas.focus();
      try {
        canvas.setPointerCapture(e.pointerId);
      } catch (err) {
        // capture is a comfort: the window's listeners see the release anyway
      }
      g.pointer = e.pointerId;
      g.down = true;
      var p = point(e), c = g.clicks, now = e.timeStamp;
      var again = now - c.t < 400 && Math.abs(p[0] - c.x) <= 4 && Math.abs(p[1] - c.y) <= 4 && c.n === 1;
      g.clicks = { t: now, x: p[0], y: p[1], n: again ? 2 : 1 };
      if (e.pointerType !== 'mouse') post([3, p[0], p[1]]);
      post([4, p[0], p[1], 1, again ? 2 : 1]);
    });
    function release(e) {
      if (!g.canvas || e.pointerId !== g.pointer) return;
      g.pointer = -1;
      if (!g.down) return;
      g.down = false;
      var p = point(e);
      post([4, p[0], p[1], 0, 1]);
    }
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', release);
    window.addEventListener('pointermove', function (e) {
      if (!g.canvas || (e.target !== canvas && !g.down)) return;
      if (g.pointer !== -1 && e.pointerId !== g.pointer) return;
      var p = point(e);
      post([3, p[0], p[1]]);
    });
    // No scroll, zoom or selection while playing.
    ['touchstart', 'touchmove', 'gesturestart', 'dblclick'].forEach(function (type) {
      element('stage').addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
    });
    window.addEventListener('resize', fit);
    window.addEventListener('orientationchange', fit);
    if (window.screen && window.screen.orientation)
      window.screen.orientation.addEventListener('change', fit);
    var palette = element('palette');
    if (palette)
      palette.addEventListener('click', function () {
        post([5]);
        canvas.focus();
      });
    window.addEventListener('pagehide', function () { g.persist(true); });
  }

  // ------------------------------------------------------------ start

  function setup() {
    var env;
    try {
      env = settingsOf(window.location.search);
    } catch (e) {
      fail(e.message);
      addRunDependency('gem-address');  // never met: the program does not start
      return;
    }
    for (var name in env) ENV[name] = env[name];
    ENV.GEMHOST_DISPLAY = 'web';
    ENV.GEMHOST_APPDIR = APPDIR + '/';
    addRunDependency('gem-files');
    FS.mkdir(APPDIR);
    var loaded = checkStored().then(function () {
      return new Promise(function (resolve) {
        try {
          FS.mount(IDBFS, {}, APPDIR);
        } catch (e) {
          g.storage = false;
          resolve();
          return;
        }
        FS.syncfs(true, function (err) {
          if (err) g.storage = false;
          resolve();
        });
      });
    });
    var resource = fetch('REVAZI.RSC').then(function (r) {
      if (!r.ok) throw new Error('HTTP status ' + r.status);
      return r.arrayBuffer();
    });
    Promise.all([resource, loaded]).then(function (done) {
      try {
        FS.writeFile(APPDIR + '/REVAZI.RSC', new Uint8Array(done[0]));
      } catch (e) {
        // What the mount holds there is no file the page can replace.
        fail('The resource file REVAZI.RSC cannot be written to the program\'s folder (' + e + ').');
        return;
      }
      try {
        g.stamp = snapshot();
      } catch (e) {
        g.stamp = '';
      }
      listen();
      g.state = 'running';
      g.ready = g.storage ? 'Help (F11) lists the keys.'
                          : 'The browser offers no storage here; the settings last until the page is closed.';
      var told = [];
      if (g.aside.length)
        told.push('Stored files that were damaged or not the program\'s were set aside: ' +
                  g.aside.join(', ') + '.');
      if (g.notes.length) told.push('Stored ' + g.notes.join('; ') + '.');
      say(told.length ? told.join(' ') + ' ' + g.ready : g.ready);
      removeRunDependency('gem-files');
    }, function (err) {
      fail('The resource file REVAZI.RSC cannot be loaded (' + (err && err.message ? err.message : err) + ').');
    });
  }

  // main() returns, after its first wait, into the last rewind rather than
  // into emscripten's start-up, which would have ended the program with its
  // status: so its end is taken here.
  function awaitEnd() {
    if (!Asyncify.currData) return;  // main has ended already (an exit at start)
    Asyncify.whenDone().then(function (status) {
      try {
        exit(status | 0);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    }, function (e) {
      if (!(e instanceof ExitStatus)) fail('Revazi stopped: ' + e);
    });
  }

  Module.preRun = (Module.preRun || []).concat([setup]);
  Module.postRun = (Module.postRun || []).concat([awaitEnd]);
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) {
    console.error(text);
    g.errors.push(pageWords(text));
  };
  Module.onExit = function (code) {
    g.persist(true);
    if (code === 0) {
      g.state = 'ended';
      say('Revazi has ended. Reload the page to play again.');
    } else {
      fail(g.errors.length ? g.errors.join(' ') : 'Revazi ended with status ' + code + '.');
    }
    if (g.waker) g.waker = null;
    resolveIdle();
  };
  Module.onAbort = function (what) {
    fail('Revazi stopped: ' + what);
  };
  return g;
})();
