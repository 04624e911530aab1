// The web build in a real browser: Debian's chromium, headless, driven over
// the DevTools protocol by puppeteer-core. The page is served from the web
// build's folder by a static server of the test's own; its canvas is compared,
// pixel for pixel, with the screenshots of the native program on the headless
// machine under the same screen, clock, start time and input.
//
//   REVAZI_NATIVE  the native program (build/debug/revazi)
//   REVAZI_WEB     the web build's folder (build/web)
//   REVAZI_SHOTS   where the page's and the program's pictures are written
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const NATIVE = process.env.REVAZI_NATIVE || path.join(root, 'build/debug/revazi');
const WEB = process.env.REVAZI_WEB || path.join(root, 'build/web');
const SHOTS = process.env.REVAZI_SHOTS || path.join(root, 'build/debug/tests/web/shots');

// ---------------------------------------------------------------- serving

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    const file = path.join(dir, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(dir + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---------------------------------------------------------------- browser

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH
    }
  }
  return '/usr/bin/chromium';
}

const profiles = [];

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'revazi-chromium-'));
  profiles.push(profile);
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // A page that stops answering fails its test within a minute.
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, protocolTimeout: 60000,
                            defaultViewport: { width: 1100, height: 850 } });
}

// A page of its own browser context: storage that no other test has touched.
async function freshPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1100, height: 850 });
  return page;
}

// Opens the page at the address's query and waits until the program waits
// for input (or has ended or failed); the page's state.
async function open(page, base, query) {
  await page.goto(`${base}/index.html${query}`);
  return settle(page);
}

async function settle(page) {
  await page.waitForFunction(() => typeof GemPage !== 'undefined' && GemPage.state !== 'loading');
  return page.evaluate(() => GemPage.whenIdle());
}

// The canvas's pixels as a decoded PNG, written to SHOTS/name.
async function canvas(page, name) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  const data = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  fs.writeFileSync(path.join(SHOTS, name), data);
  return PNG.sync.read(data);
}

// Screen pixel (x, y) in page coordinates: the middle of its canvas pixel.
async function at(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { left: b.left, top: b.top, kx: b.width / GemPage.width, ky: b.height / GemPage.height };
  });
  return [r.left + (x + 0.5) * r.kx, r.top + (y + 0.5) * r.ky];
}

// ---------------------------------------------------------------- native

// Runs the native program headless with the script's lines in appdir;
// returns the screenshots it wrote, decoded, by name.
function native(appdir, { screen, time, aes, pixel }, lines) {
  fs.mkdirSync(appdir, { recursive: true });
  if (!fs.existsSync(path.join(appdir, 'REVAZI.RSC')))
    fs.copyFileSync(path.join(WEB, 'REVAZI.RSC'), path.join(appdir, 'REVAZI.RSC'));
  const script = path.join(appdir, 'input.script');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const run = spawnSync(NATIVE, [], {
    cwd: appdir,
    encoding: 'utf8',
    timeout: 60000,
    env: { PATH: process.env.PATH, GEMHOST_DISPLAY: 'headless', GEMHOST_CLOCK: 'virtual',
           GEMHOST_TIME: String(time), GEMHOST_SCREEN: screen, GEMHOST_APPDIR: appdir + '/',
           GEMHOST_SCRIPT: script, ...(aes ? { GEMHOST_AES: aes } : {}),
           ...(pixel ? { GEMHOST_PIXEL: pixel } : {}) },
  });
  assert.equal(run.status, 0, `the native program ended with ${run.status}: ${run.stderr}`);
}

function readPng(file) { return PNG.sync.read(fs.readFileSync(file)); }

// Asserts that two decoded pictures show the same RGB pixels; on a
// difference, writes a picture of where they differ.
function assertSame(got, want, name) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${name}: size`);
  let differ = 0, first = null;
  const diff = new PNG({ width: want.width, height: want.height });
  for (let i = 0; i < want.width * want.height; i++) {
    const same = got.data[4 * i] === want.data[4 * i] && got.data[4 * i + 1] === want.data[4 * i + 1] &&
                 got.data[4 * i + 2] === want.data[4 * i + 2];
    if (!same) {
      differ++;
      if (!first) first = [i % want.width, Math.floor(i / want.width)];
    }
    const v = same ? 255 : 0;
    diff.data[4 * i] = 255;
    diff.data[4 * i + 1] = diff.data[4 * i + 2] = v;
    diff.data[4 * i + 3] = 255;
  }
  if (differ) fs.writeFileSync(path.join(SHOTS, `${name}.diff.png`), PNG.sync.write(diff));
  assert.equal(differ, 0, `${name}: ${differ} pixels differ from the native screenshot, the first at ${first}`);
}

// ---------------------------------------------------------------- games

// A game as steps, each both the page's input and the native script's.
// Screen 1024 x 768: the window's menu titles are at y 263, Play at x 384;
// its entries lie 16 pixels apart below.
const GAME = [
  { name: 'step_right', keys: ['Digit6'], script: ['key 0x07'] },
  { name: 'step_down', keys: ['Digit2'], script: ['key 0x03'] },
  { name: 'play_menu', click: [384, 263], script: ['click 384 263'] },
  { name: 'wait', click: [394, 313], script: ['click 394 313'] },
  { name: 'new_game', keys: [['Control', 'KeyN']], script: ['key 0x31 0x0E 4'] },
  { name: 'step_up', keys: ['Digit8'], script: ['key 0x09'] },
  { name: 'screwdriver', keys: ['KeyS'], script: ['key 0x1F'] },
  { name: 'play_menu_again', click: [384, 263], script: ['click 384 263'] },
  { name: 'grid', click: [394, 361], script: ['click 394 361'] },
  { name: 'keys_help', keys: ['F11'], script: ['key 0x62'] },
  { name: 'help_closed', keys: ['Enter'], script: ['key 0x1C'] },
  { name: 'zoom', keys: ['KeyZ'], script: ['key 0x2C'] },
  { name: 'teleport', keys: ['KeyT'], script: ['key 0x14'] },
];

async function playStep(page, step) {
  for (const k of step.keys || []) {
    if (typeof k === 'string') {
      await page.keyboard.press(k);
    } else {  // a modifier held around a key
      await page.keyboard.down(k[0]);
      await page.keyboard.press(k[1]);
      await page.keyboard.up(k[0]);
    }
  }
  if (step.click) {
    const [x, y] = await at(page, ...step.click);
    await page.mouse.click(x, y);
  }
  return page.evaluate(() => GemPage.whenIdle());
}

// ---------------------------------------------------------------- tests

let server, base, browser, work;

before(async () => {
  for (const f of ['index.html', 'revazi.js', 'revazi.wasm', 'REVAZI.RSC'])
    assert.ok(fs.existsSync(path.join(WEB, f)), `${WEB}/${f} is missing: run make web`);
  assert.ok(fs.existsSync(NATIVE), `${NATIVE} is missing: build the native program first`);
  fs.rmSync(SHOTS, { recursive: true, force: true });
  fs.mkdirSync(SHOTS, { recursive: true });
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'revazi-web-'));
  server = await serve(path.resolve(WEB));
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  for (const dir of [work, ...profiles]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

describe('the page shows what the native machine shows', () => {
  test('the first board at 1024x768x8, virtual clock, time 1000, scale 1', async () => {
    const settings = { screen: '1024x768x8', time: 1000 };
    native(path.join(work, 'first'), settings, ['screenshot first.png']);
    const page = await freshPage();
    const state = await open(page, base, '?screen=1024x768x8&clock=virtual&time=1000&scale=1');
    assert.equal(state, 'running');
    const timing = await page.evaluate(() => [GemPage.firstFrameMs, GemPage.firstIdleMs]);
    console.log(`# first frame ${timing[0].toFixed(0)} ms, first board waiting for input ` +
                `${timing[1].toFixed(0)} ms after the page's start`);
    await page.screenshot({ path: path.join(SHOTS, 'first_page.png') });
    const want = readPng(path.join(work, 'first/first.png'));
    assertSame(await canvas(page, 'first_canvas.png'), want, 'first board');
    // And as the browser shows it: the DevTools screenshot of the canvas.
    const shown = await (await page.$('#screen')).screenshot({ path: path.join(SHOTS, 'first_shown.png') });
    assertSame(PNG.sync.read(Buffer.from(shown)), want, 'first board as shown');
    await page.browserContext().close();
  });

  test('a game played by keys and mouse, every step', async () => {
    const settings = { screen: '1024x768x8', time: 1000 };
    const lines = [];
    GAME.forEach((s, i) => lines.push(...s.script, `screenshot ${i}_${s.name}.png`));
    native(path.join(work, 'game'), settings, lines);
    const page = await freshPage();
    assert.equal(await open(page, base, '?screen=1024x768x8&clock=virtual&time=1000&scale=1'), 'running');
    for (const [i, step] of GAME.entries()) {
      assert.equal(await playStep(page, step), 'running', step.name);
      await page.screenshot({ path: path.join(SHOTS, `game_${i}_${step.name}_page.png`) });
      assertSame(await canvas(page, `game_${i}_${step.name}.png`),
                 readPng(path.join(work, 'game', `${i}_${step.name}.png`)), step.name);
    }
    await page.browserContext().close();
  });

  test('a monochrome 640x400 screen with the desktop menu bar the program\'s', async () => {
    const settings = { screen: '640x400x1', time: 77, aes: 'single' };
    native(path.join(work, 'mono'), settings,
           ['screenshot 0.png', 'key 0x09', 'screenshot 1.png', 'key 0x22', 'screenshot 2.png']);
    const page = await freshPage();
    assert.equal(await open(page, base, '?screen=640x400x1&clock=virtual&time=77&aes=single'), 'running');
    assertSame(await canvas(page, 'mono_0.png'), readPng(path.join(work, 'mono/0.png')), 'mono board');
    await page.keyboard.press('Digit8');
    await page.evaluate(() => GemPage.whenIdle());
    assertSame(await canvas(page, 'mono_1.png'), readPng(path.join(work, 'mono/1.png')), 'mono step');
    await page.keyboard.press('KeyG');
    await page.evaluate(() => GemPage.whenIdle());
    assertSame(await canvas(page, 'mono_2.png'), readPng(path.join(work, 'mono/2.png')), 'mono grid');
    await page.screenshot({ path: path.join(SHOTS, 'mono_page.png') });
    await page.browserContext().close();
  });
});

describe('the page as a player meets it', () => {
  test('the host\'s palette opens from the page\'s button and from Pause; a pen dropped recolours', async () => {
    // The strip's palette icon is at (985, 8); the red swatch at (765, 29).
    const settings = { screen: '1024x768x8', time: 1000 };
    native(path.join(work, 'palette'), settings,
           ['click 985 8', 'screenshot open.png', 'drag 765 29 500 400', 'screenshot dropped.png',
            'click 985 8', 'screenshot again.png', 'key 0x01']);
    const page = await freshPage();
    assert.equal(await open(page, base, '?screen=1024x768x8&clock=virtual&time=1000&scale=1'), 'running');
    await page.click('#palette');
    await page.evaluate(() => GemPage.whenIdle());
    await page.screenshot({ path: path.join(SHOTS, 'palette_page.png') });
    assertSame(await canvas(page, 'palette_open.png'), readPng(path.join(work, 'palette/open.png')),
               'palette from the button');
    const [x0, y0] = await at(page, 765, 29), [x1, y1] = await at(page, 500, 400);
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    await page.mouse.move(x1, y1);
    await page.mouse.up();
    await page.evaluate(() => GemPage.whenIdle());
    assertSame(await canvas(page, 'palette_dropped.png'),
               readPng(path.join(work, 'palette/dropped.png')), 'pen dropped');
    await page.keyboard.press('Pause');
    await page.evaluate(() => GemPage.whenIdle());
    assertSame(await canvas(page, 'palette_again.png'), readPng(path.join(work, 'palette/again.png')),
               'palette from Pause');
    await page.screenshot({ path: path.join(SHOTS, 'palette_again_page.png') });
    await page.browserContext().close();
  });

  test('the settings survive a reload', async () => {
    const settings = { screen: '1024x768x8', time: 1000 };
    const dir = path.join(work, 'kept');
    native(dir, settings, ['type g']);
    native(dir, settings, ['screenshot kept.png']);
    const wantInf = fs.readFileSync(path.join(dir, 'REVAZI.INF'), 'utf8');
    assert.match(wantInf, /grid=1/);

    const own = await launch();
    const page = await own.newPage();
    const query = '?screen=1024x768x8&clock=virtual&time=1000';
    assert.equal(await open(page, base, query), 'running');
    assert.equal(await page.evaluate(() => GemPage.file('REVAZI.INF')), null);
    const syncs = await page.evaluate(() => GemPage.syncs);
    await page.keyboard.press('KeyG');
    await page.evaluate(() => GemPage.whenIdle());
    // The page writes the folder back by itself once the program has saved.
    await page.waitForFunction((n) => GemPage.syncs > n && !GemPage.syncing, { timeout: 10000 }, syncs);
    await page.reload();
    assert.equal(await settle(page), 'running');
    assert.equal(await page.evaluate(() => GemPage.file('REVAZI.INF')), wantInf);
    assertSame(await canvas(page, 'kept.png'), readPng(path.join(dir, 'kept.png')), 'after reload');
    await page.screenshot({ path: path.join(SHOTS, 'kept_page.png') });
    await own.close();
  });

  test('on the real clock a turn\'s animation yields to the browser between its frames', async (t) => {
    const page = await freshPage();
    assert.equal(await open(page, base, '?screen=1024x768x8&time=1000'), 'running');
    const presents = await page.evaluate(() => GemPage.presents);
    const busy = await page.evaluate(() => [GemPage.busyMs, GemPage.presentMs]);
    // On the real clock the seed, and so the board, differs from run to run;
    // a step can be refused (the player on the edge), a wait never is.
    await page.keyboard.press('Digit5');
    // The page answers while the program is in the middle of the turn,
    // waiting on a timer; a wait that did not yield would answer only after.
    let midTurn = 0;
    for (let i = 0; i < 100 && !midTurn; i++)
      midTurn = await page.evaluate(() => (GemPage.timer !== 0 ? 1 : 0));
    assert.equal(midTurn, 1, 'the page never saw the program waiting on a timer');
    assert.equal(await page.evaluate(() => GemPage.whenIdle()), 'running');
    assert.ok(await page.evaluate(() => GemPage.presents) - presents >= 3, 'the turn showed no frames');
    // What the turn cost the page's main thread (a figure, not a limit: the
    // machine's load decides it): the program's time, and its presents'.
    const [ms, presentMs] = await page.evaluate((b) => [GemPage.busyMs - b[0], GemPage.presentMs - b[1]], busy);
    t.diagnostic(`a real-clock turn: ${ms.toFixed(1)} ms of the main thread in the program, ` +
                 `${presentMs.toFixed(1)} ms of it in its presents`);
    await page.browserContext().close();
  });

  test('an idle page wakes the program for nothing', async () => {
    const page = await freshPage();
    assert.equal(await open(page, base, '?clock=real'), 'running');
    const before = await page.evaluate(() => GemPage.wakes);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await page.evaluate(() => GemPage.wakes), before, 'the program ran while nothing happened');
    assert.equal(await page.evaluate(() => GemPage.whenIdle()), 'running');
    await page.browserContext().close();
  });

  test('the screen fits the browser window by whole factors, or as the address asks', async () => {
    const page = await freshPage();
    const cases = [
      // viewport (26 pixels of it are the bar), query, the canvas's size on the page:
      // a whole factor where it covers 95 % of the limiting side, else the
      // largest scale that fits
      [{ width: 1400, height: 900 }, '?screen=640x400x4', [640 * 874 / 400, 874]],
      [{ width: 1300, height: 1300 }, '?screen=640x400x4', [1280, 800]],
      [{ width: 2000, height: 1300 }, '?screen=640x400x4', [1920, 1200]],
      [{ width: 600, height: 300 }, '?screen=640x400x4', [640 * 274 / 400, 274]],
      [{ width: 1400, height: 900 }, '?screen=640x400x4&scale=1', [640, 400]],
      [{ width: 1400, height: 900 }, '?screen=640x400x4&scale=2', [1280, 800]],
      // tall pixels show twice down, as in the SDL window
      [{ width: 1400, height: 900 }, '?screen=640x200x2&pixel=278x556', [640 * 874 / 400, 874]],
      [{ width: 1400, height: 900 }, '?screen=640x200x2&pixel=278x556&scale=1', [640, 400]],
    ];
    for (const [viewport, query, want] of cases) {
      await page.setViewport(viewport);
      assert.equal(await open(page, base, query), 'running');
      const size = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return [r.width, r.height];
      });
      assert.ok(Math.abs(size[0] - want[0]) < 0.5 && Math.abs(size[1] - want[1]) < 0.5,
                `${JSON.stringify(viewport)} ${query}: ${size} is not ${want}`);
    }
    // Without a screen in the address, the page chooses one, as the window
    // does for its display: wholly in the room, covering most of it.
    for (const viewport of [{ width: 1400, height: 900 }, { width: 800, height: 626 }]) {
      await page.setViewport(viewport);
      assert.equal(await open(page, base, ''), 'running');
      const [w, h] = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return [r.width, r.height];
      });
      const room = [viewport.width, viewport.height - 26];
      assert.ok(w <= room[0] && h <= room[1], `${w}x${h} in ${room}`);
      assert.ok(w >= 0.8 * room[0] || h >= 0.8 * room[1], `${w}x${h} covers little of ${room}`);
    }
    // A click lands on the screen pixel under it at any factor: the menu
    // title Play opens its menu on the scaled page as in the native run,
    // and so with tall pixels.
    await page.setViewport({ width: 1400, height: 900 });
    const scaled = [
      ['scaled', '640x400x4', '', 190, 80],
      ['tall', '640x200x2', '278x556', 190, 40],
    ];
    for (const [name, screen, pixel, x, y] of scaled) {
      const query = `?screen=${screen}&clock=virtual&time=5${pixel ? `&pixel=${pixel}` : ''}`;
      assert.equal(await open(page, base, query), 'running');
      native(path.join(work, name), { screen, time: 5, pixel },
             [`click ${x} ${y}`, 'screenshot menu.png', 'key 0x01']);
      const [px, py] = await at(page, x, y);
      await page.mouse.click(px, py);
      await page.evaluate(() => GemPage.whenIdle());
      assertSame(await canvas(page, `${name}_menu.png`), readPng(path.join(work, name, 'menu.png')),
                 `menu on the ${name} page`);
      await page.screenshot({ path: path.join(SHOTS, `${name}_page.png`) });
    }
    await page.browserContext().close();
  });

  test('Control+Q ends the program, and the page says so', async () => {
    const page = await freshPage();
    assert.equal(await open(page, base, '?screen=640x400x1&clock=virtual'), 'running');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyQ');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => GemPage.state !== 'running', { timeout: 10000 });
    assert.equal(await page.evaluate(() => GemPage.state), 'ended');
    assert.match(await page.evaluate(() => document.getElementById('message').textContent),
                 /Revazi has ended/);
    await page.browserContext().close();
  });

  test('a bad address is a message on the page, and nothing starts', async () => {
    const page = await freshPage();
    const cases = [
      ['?screen=abc', /screen=abc: must be WIDTHxHEIGHTxPLANES/],
      ['?screen=640x400x3', /planes must be 1, 2, 4 or 8/],
      ['?clock=fast', /clock=fast: must be real or virtual/],
      ['?scale=0', /scale=0: must be a whole number from 1 to 32/],
      ['?time=-5', /time=-5: must be a whole number of seconds/],
      ['?aes=multi', /aes=multi: 'multi' is none of/],
      ['?display=headless', /no setting 'display'/],
      ['?appdir=/etc', /no setting 'appdir'/],
      ['?screen=640x400x1&screen=640x400x2', /gives 'screen' twice/],
      // bytes that would reach the program otherwise than the address shows
      ['?screen=%C4%B640x400x1', /setting 'screen' holds a character that is not printable ASCII/],
      ['?aes=%C5%B3ingle', /setting 'aes' holds a character that is not printable ASCII/],
      ['?screen=640x400x1%00junk', /setting 'screen' holds a character that is not printable ASCII/],
      ['?screen=%F0%9F%98%80x400x1', /setting 'screen' holds a character that is not printable ASCII/],
    ];
    for (const [query, message] of cases) {
      assert.equal(await open(page, base, query), 'failed', query);
      const shown = await page.evaluate(() => document.getElementById('message').textContent);
      assert.match(shown, message, query);
    }
    await page.browserContext().close();
  });
});

// ---------------------------------------------------------------- phones

const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// What the player sees of the screen: the canvas's box, the share of the
// limiting side it covers (the width in portrait, the height in landscape:
// the room above the bar), the page's zoom and layout width, and the scale
// in device pixels.
function layout(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('bar').offsetHeight;
    const room = [window.innerWidth, window.innerHeight - bar];
    const byWidth = room[0] / (GemPage.width * GemPage.shapeX) <= room[1] / (GemPage.height * GemPage.shapeY);
    return {
      box: [r.left, r.top, r.width, r.height], room, bar,
      coverage: byWidth ? r.width / room[0] : r.height / room[1],
      zoom: window.visualViewport ? window.visualViewport.scale : 1,
      layoutWidth: document.documentElement.clientWidth, innerWidth: window.innerWidth,
      screen: [GemPage.width, GemPage.height], scale: GemPage.shown,
      palette: document.getElementById('palette').getBoundingClientRect().height,
    };
  });
}

function assertFits(l, what) {
  const [x, y, w, h] = l.box;
  assert.ok(x >= -0.5 && y >= -0.5 && x + w <= l.room[0] + 0.5 && y + h <= l.room[1] + 0.5,
            `${what}: the screen ${l.box} is cut off in ${l.room}`);
}

describe('the page on a phone, offline, and over damaged storage', () => {
  test('a phone lays the page out at its own width, in both orientations, following rotation', async (t) => {
    const page = await freshPage();
    const figures = {};
    for (const [name, viewport] of [['portrait', PORTRAIT], ['landscape', LANDSCAPE],
                                    ['desktop', { width: 1920, height: 1080 }]]) {
      await page.setViewport(viewport);
      assert.equal(await open(page, base, '?clock=virtual&time=1000'), 'running', name);
      const l = await layout(page);
      figures[name] = l;
      t.diagnostic(`${name}: screen ${l.screen.join('x')} at ${l.scale.toFixed(3)} device pixels a pixel, ` +
                   `covering ${(100 * l.coverage).toFixed(1)} % of the limiting side; page zoom ${l.zoom}, ` +
                   `layout width ${l.layoutWidth}`);
      await page.screenshot({ path: path.join(SHOTS, `page_${name}.png`) });
      assert.equal(l.zoom, 1, `${name}: the page is zoomed`);
      assert.equal(l.layoutWidth, viewport.width, `${name}: laid out wider than the device`);
      assert.ok(l.coverage >= 0.95, `${name}: the screen covers ${l.coverage} of the limiting side`);
      assertFits(l, name);
      if (viewport.hasTouch) assert.ok(l.palette >= 40, `${name}: a palette button of ${l.palette} pixels`);
    }
    // Turned while playing: the same screen refits the other way round.
    await page.setViewport(PORTRAIT);
    assert.equal(await open(page, base, '?clock=virtual&time=1000'), 'running');
    await page.setViewport({ ...LANDSCAPE });
    await page.waitForFunction(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return r.width > window.innerHeight;
    });
    const turned = await layout(page);
    assert.ok(turned.coverage >= 0.95, `turned: ${turned.coverage}`);
    assertFits(turned, 'turned');
    fs.writeFileSync(path.join(SHOTS, 'phone_figures.json'), JSON.stringify({ ...figures, turned }, null, 1));
    await page.browserContext().close();
  });

  test('a scale that does not fit falls back to one that does, and says so', async () => {
    const page = await freshPage();
    await page.setViewport({ width: 1920, height: 1080 });
    assert.equal(await open(page, base, '?screen=640x400x4&scale=3'), 'running');
    const l = await layout(page);
    assertFits(l, 'scale 3');
    assert.equal(l.scale, 2);
    assert.match(await page.evaluate(() => GemPage.message), /The scale 3 does not fit this window; the screen is shown at 2\./);
    // Made room for it, the window shows the scale asked, and the note goes.
    await page.setViewport({ width: 1920, height: 1230 });
    await page.waitForFunction(() => GemPage.shown === 3);
    assert.equal(await page.evaluate(() => GemPage.message), 'Help (F11) lists the keys.');
    await page.browserContext().close();
  });

  test('taps step and open and choose menu entries; a swatch drags onto the board by touch', async () => {
    const settings = { screen: '1024x768x8', time: 1000 };
    native(path.join(work, 'taps'), settings,
           ['click 384 263', 'screenshot title.png', 'click 394 313', 'screenshot entry.png',
            'click 600 500', 'screenshot cell.png', 'click 985 8', 'drag 765 29 500 400',
            'screenshot dropped.png', 'key 0x01']);
    const page = await freshPage();
    await page.setViewport(LANDSCAPE);
    assert.equal(await open(page, base, '?screen=1024x768x8&clock=virtual&time=1000'), 'running');
    const first = await canvas(page, 'tap_before.png');
    const tap = async (x, y, shot) => {
      const [px, py] = await at(page, x, y);
      await page.touchscreen.tap(px, py);
      await page.evaluate(() => GemPage.whenIdle());
      return canvas(page, shot);
    };
    assertSame(await tap(384, 263, 'tap_title.png'), readPng(path.join(work, 'taps/title.png')), 'tap on Play');
    assertSame(await tap(394, 313, 'tap_entry.png'), readPng(path.join(work, 'taps/entry.png')), 'tap on Wait');
    const cell = await tap(600, 500, 'tap_cell.png');
    assertSame(cell, readPng(path.join(work, 'taps/cell.png')), 'tap on a cell');
    assert.notDeepEqual(cell.data, first.data, 'the taps changed nothing');
    await page.tap('#palette');
    await page.evaluate(() => GemPage.whenIdle());
    const [x0, y0] = await at(page, 765, 29), [x1, y1] = await at(page, 500, 400);
    await page.touchscreen.touchStart(x0, y0);
    await page.touchscreen.touchMove((x0 + x1) / 2, (y0 + y1) / 2);
    await page.touchscreen.touchMove(x1, y1);
    await page.touchscreen.touchEnd();
    await page.evaluate(() => GemPage.whenIdle());
    assertSame(await canvas(page, 'touch_dropped.png'), readPng(path.join(work, 'taps/dropped.png')),
               'swatch dragged by touch');
    await page.screenshot({ path: path.join(SHOTS, 'touch_dropped_page.png') });
    // Touch neither scrolls nor zooms the page.
    assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]),
                     [0, 0, 1]);
    await page.browserContext().close();
  });

  test('after a first visit the page plays offline', async () => {
    const page = await freshPage();
    assert.equal(await open(page, base, '?screen=640x400x1&clock=virtual&time=7'), 'running');
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
                               { timeout: 20000 });
    const online = await canvas(page, 'online.png');
    await page.setOfflineMode(true);
    await page.reload();
    assert.equal(await settle(page), 'running');
    assertSame(await canvas(page, 'offline.png'), online, 'offline reload');
    await page.screenshot({ path: path.join(SHOTS, 'offline_page.png') });
    await page.setOfflineMode(false);
    await page.browserContext().close();
  });

  test('damaged or foreign stored entries are set aside or mended; nothing stops the page', async (t) => {
    const INF = '# REVAZI.INF - high score and settings of Revazi\r\nbest=77\r\ngrid=0\r\nzoom=1\r\n';
    const FILE = 0o100666, DIR = 0o40777;
    // Each case: the records put into the stored folder, what the page says,
    // and whether the stored best score of 77 must be there afterwards.
    const cases = [
      ['REVAZI.RSC a folder', [['/revazi/REVAZI.RSC', { timestamp: 'now', mode: DIR }]],
       /set aside: REVAZI\.RSC \(a folder, not a file\)/, false],
      ['REVAZI.INF dated by a string', [['/revazi/REVAZI.INF', { timestamp: 'yesterday', mode: FILE, contents: INF }]],
       /REVAZI\.INF had a damaged date and keeps its contents/, true],
      ['REVAZI.INF dated by a number', [['/revazi/REVAZI.INF', { timestamp: 12345, mode: FILE, contents: INF }]],
       /REVAZI\.INF had a damaged date and keeps its contents/, true],
      ['REVAZI.INF with an invalid date', [['/revazi/REVAZI.INF', { timestamp: 'invalid', mode: FILE, contents: INF }]],
       /REVAZI\.INF had a damaged date and keeps its contents/, true],
      ['foreign entries', [['/revazi/sub/REVAZI.INF', { timestamp: 'now', mode: FILE, contents: INF }],
                           ['/elsewhere', { timestamp: 'now', mode: FILE, contents: INF }],
                           ['/revazi/REVAZI.INF', 'not an entry']],
       [/sub\/REVAZI\.INF \(not of the program's folder\)/, /\/elsewhere \(not of the program's folder\)/,
        / REVAZI\.INF \(no entry the page made\)/], false],
    ];
    const own = await launch();
    for (const [name, records, said, keeps] of cases) {
      const page = await (await own.createBrowserContext()).newPage();
      await page.setViewport({ width: 1100, height: 850 });
      assert.equal(await open(page, base, '?screen=640x400x1&clock=virtual&time=3'), 'running', name);
      await page.evaluate((records) => new Promise((resolve, reject) => {
        const r = indexedDB.open('/revazi');
        r.onerror = () => reject(r.error);
        r.onsuccess = () => {
          const tx = r.result.transaction(['FILE_DATA'], 'readwrite');
          for (const [key, v] of records) {
            let value = v;
            if (v && typeof v === 'object') {
              value = { ...v };
              if (v.timestamp === 'now') value.timestamp = new Date();
              if (v.timestamp === 'invalid') value.timestamp = new Date(NaN);
              if (typeof v.contents === 'string') value.contents = new TextEncoder().encode(v.contents);
            }
            tx.objectStore('FILE_DATA').put(value, key);
          }
          tx.oncomplete = () => { r.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
      }), records);
      await page.reload();
      assert.equal(await settle(page), 'running', `${name}: the page did not start`);
      const message = await page.evaluate(() => GemPage.message);
      t.diagnostic(`${name}: "${message}"`);
      for (const m of [].concat(said)) assert.match(message, m, name);
      // The program plays and saves: a key toggles the grid, the settings
      // are written and stored.
      const syncs = await page.evaluate(() => GemPage.syncs);
      await page.keyboard.press('KeyG');
      assert.equal(await page.evaluate(() => GemPage.whenIdle()), 'running', `${name}: a key stopped the page`);
      await page.waitForFunction((n) => GemPage.syncs > n && !GemPage.syncing, { timeout: 10000 }, syncs);
      const inf = await page.evaluate(() => GemPage.file('REVAZI.INF'));
      assert.match(inf, /grid=1/, name);
      if (keeps) assert.match(inf, /best=77/, `${name}: the stored best score was lost`);
      await page.reload();
      assert.equal(await settle(page), 'running', `${name}: the page did not start again`);
      assert.match(await page.evaluate(() => GemPage.file('REVAZI.INF')), keeps ? /best=77/ : /grid=1/, name);
      await page.browserContext().close();
    }
    await own.close();
  });
});
