// The browser client in Debian's Chromium against the real zandorix-server serving it: the page
// loads, a guest reaches the menu, a match against the computer ends in the results window, two
// pages (two devices) finish one two-player table alike, and the match screen looks like the
// window's. Run by scripts/test-web.sh, which builds what these need and names it:
//   ZX_SERVER_BINARY, ZX_CLIENT_BINARY, ZX_WEB_SITE, ZX_CHROMIUM
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run scripts/test-web.sh)`);
  return value;
};
const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-test-'));
let server;
let port;
let browser;

async function startServer() {
  const data = path.join(temp, 'server');
  const log = fs.openSync(path.join(temp, 'server.log'), 'w');
  server = spawn(env('ZX_SERVER_BINARY'),
                 ['--port', '0', '--data', data, '--web-root', env('ZX_WEB_SITE'), '--fast-hashing'],
                 {stdio: ['ignore', log, log]});
  const portFile = path.join(data, 'server.port');
  for (let i = 0; i < 200 && !fs.existsSync(portFile); ++i) await new Promise((r) => setTimeout(r, 50));
  port = Number(fs.readFileSync(portFile, 'utf8'));
}

before(async () => {
  await startServer();
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: env('ZX_CHROMIUM'),
    headless: 'shell',
    userDataDir: fs.mkdtempSync(path.join(temp, 'profile-')),
    args,
  });
});

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
  fs.rmSync(temp, {recursive: true, force: true});
});

// A page of its own browser context: its own storage, so its own device.
// The viewport of a small phone, or `size` (CSS pixels, at two device pixels each).
async function openPage(query, size = {width: 360, height: 640}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({...size, deviceScaleFactor: 2});
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(`http://127.0.0.1:${port}/${query}`);
  return page;
}

async function reportWhen(page, predicate, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  let report = null;
  while (Date.now() < deadline) {
    report = await page.evaluate(() => window.zandorix?.report?.() ?? null);
    if (report && predicate(report)) return report;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`${what}: not reached in ${timeoutMs} ms; last report ${JSON.stringify(report)}; ` +
              `page errors ${JSON.stringify(page.errors)}`);
}

test('the page loads and a guest reaches the menu with its coins', async () => {
  const page = await openPage('?login=guest');
  const report = await reportWhen(page, (r) => r.screen === 'MenuScene' && r.coins > 0, 30000,
                                  'the menu');
  assert.equal(report.logged_type, 'Guest');
  assert.equal(report.coins, 5000);
  assert.match(report.player_id, /^[0-9A-F]{16}$/);
  assert.deepEqual(page.errors, []);
  // The same profile is the same device: reloaded, it is the same player.
  await page.waitForFunction(() => window.zandorix.stored());
  await page.reload();
  const again = await reportWhen(page, (r) => r.screen === 'MenuScene', 30000, 'the menu again');
  assert.equal(again.player_id, report.player_id);
  await page.browserContext().close();
});

test('a match against the computer plays to the results window', async () => {
  const page = await openPage('?screen=GameScene&bots=1&after=900&speed=60&seed=7');
  const report = await reportWhen(page, (r) => r.match_over, 120000, 'the results');
  assert.equal(report.screen, 'GameScene');
  assert.deepEqual(Object.values(report.places).sort(), [1, 2]);
  assert.ok(report.turns > 0);
  await page.browserContext().close();
});

test('two pages meet at a two-player table and finish with the same places and board', async () => {
  const query = '?login=guest&table=Classic:TwoPlayer:500&speed=20';
  // Together: the first to search waits for players only a few seconds of the real clock.
  const pages = await Promise.all([openPage(query), openPage(query)]);
  const reports = await Promise.all(
      pages.map((p, i) => reportWhen(p, (r) => r.match_over, 240000, `page ${i}'s results`)));
  assert.notEqual(reports[0].player_id, reports[1].player_id);
  assert.deepEqual(reports[0].places, reports[1].places);
  assert.equal(Object.keys(reports[0].places).length, 2);
  assert.equal(reports[0].board_hash, reports[1].board_hash);
  assert.notEqual(reports[0].board_hash, '');
  for (const p of pages) await p.browserContext().close();
});

// Compared on a coarse grid: the two draw texts with different rasterisers, and the structure
// (what is where, in which colour) is what must agree.
test('the match screen looks like the window\'s', async () => {
  const windowShot = path.join(temp, 'window.png');
  execFileSync(env('ZX_CLIENT_BINARY'), ['--headless', '--screen', 'GameScene', '--bots', '3',
                                         '--seed', '7', '--screenshot', windowShot]);
  // Held after the same game time as the window's screenshot, so both show one moment.
  const page = await openPage('?screen=GameScene&bots=3&seed=7&screenshot=match.png',
                              {width: 540, height: 960});
  await reportWhen(page, (r) => r.screen === 'GameScene', 30000, 'the match screen');
  await page.waitForFunction(() => window.zandorix.stats()?.held);
  await new Promise((r) => setTimeout(r, 200));  // the held frame drawn
  const browserShot = await page.screenshot({encoding: 'base64'});
  const windowData = fs.readFileSync(windowShot).toString('base64');
  const difference = await page.evaluate(async (a, b) => {
    const grid = async (base64) => {
      const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
      const c = new OffscreenCanvas(54, 96);
      const g = c.getContext('2d');
      g.imageSmoothingQuality = 'high';
      g.drawImage(image, 0, 0, 54, 96);
      return g.getImageData(0, 0, 54, 96).data;
    };
    const [x, y] = [await grid(a), await grid(b)];
    let sum = 0, worst = 0;
    for (let i = 0; i < x.length; i += 4)
      for (let k = 0; k < 3; ++k) {
        const d = Math.abs(x[i + k] - y[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
    return {mean: sum / (x.length / 4 * 3), worst};
  }, browserShot, windowData);
  console.log(`match screen against the window: mean ${difference.mean.toFixed(2)}, ` +
              `worst ${difference.worst} of 255 per channel on a 54 x 96 grid`);
  assert.ok(difference.mean < 1, `mean difference ${difference.mean}`);
  await page.browserContext().close();
});

// Last: it takes the server away.
test('a lost server shows the connection-lost dialog, as in the window', async () => {
  const page = await openPage('?login=guest');
  await reportWhen(page, (r) => r.screen === 'MenuScene', 30000, 'the menu');
  server.kill('SIGKILL');
  const report = await reportWhen(page, (r) => r.connection_lost, 30000, 'the dialog');
  assert.equal(report.connection_lost, true);
  await page.browserContext().close();
});
