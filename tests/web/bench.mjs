// The browser client's benchmark (not a test): prints one JSON line with the module's size
// (raw and gzipped, as served), the first frame's time from navigation in headless Chromium,
// and the canvas draw of a running match screen per frame (past its first frames, which upload
// the pictures). Run by scripts/test-web.sh after the tests; same settings as they take.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const site = process.env.ZX_WEB_SITE;
const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-bench-'));
const data = path.join(temp, 'server');
const server = spawn(process.env.ZX_SERVER_BINARY,
                     ['--port', '0', '--data', data, '--web-root', site, '--fast-hashing'],
                     {stdio: 'ignore'});
const portFile = path.join(data, 'server.port');
for (let i = 0; i < 200 && !fs.existsSync(portFile); ++i) await new Promise((r) => setTimeout(r, 50));
const port = Number(fs.readFileSync(portFile, 'utf8'));
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: process.env.ZX_CHROMIUM, headless: 'shell',
                                        userDataDir: path.join(temp, 'profile'), args});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 360, height: 640, deviceScaleFactor: 2});
  // The match plays itself on the real clock: every frame changes and is drawn.
  await page.goto(`http://127.0.0.1:${port}/?screen=GameScene&bots=3&after=600&seed=7`);
  await page.waitForFunction(() => window.zandorix.stats()?.steady_frames >= 200, {timeout: 60000});
  const stats = await page.evaluate(() => window.zandorix.stats());
  const wasm = fs.readFileSync(path.join(site, 'zandorix.wasm'));
  console.log(JSON.stringify({
    bench: 'web_client',
    wasm_bytes: wasm.length,
    wasm_gzip_bytes: zlib.gzipSync(wasm, {level: 9}).length,
    first_frame_ms: Math.round(stats.first_frame_ms),
    match_frames: stats.steady_frames,
    match_draw_ms_mean: Number(stats.steady_draw_ms.toFixed(3)),
    match_draw_ms_worst: Number(stats.steady_worst_ms.toFixed(3)),
  }));
} finally {
  await browser.close();
  server.kill('SIGTERM');
  fs.rmSync(temp, {recursive: true, force: true});
}
