// The page in a real browser at a phone's size: Debian's chromium (WebGL 2 on SwiftShader), driven by
// playwright-core, which is pointed at that browser and never downloads one.
//   node browser_test.mjs PAGE_DIR [SCREENSHOT_DIR]
// 1. A fresh profile reaches the menu (the picture is not blank); a finger's tap on PLAY opens the robot
//    shop, shown by the shop's SELECT button answering the next tap (a second finger's, while a first rests).
// 2. A second fresh profile plays mission 1 by the autoplay in the page and wins it; the browser closes
//    once the progress reached the browser's storage.
// 3. The browser opens again on that profile: the saved progress (mission 2 open, the cash won) is there.
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const pageDir = path.resolve(process.argv[2] || ""), shotDir = process.argv[3];
if (!process.argv[2] || !fs.existsSync(path.join(pageDir, "index.html"))) {
  console.log(`browser test: no page in '${pageDir}'; build it with bash scripts/web.sh`);
  process.exit(1);
}
if (shotDir) fs.mkdirSync(shotDir, { recursive: true });

// A phone held sideways (844x390 CSS pixels), three device pixels to one, touch only.
const PHONE = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The menu's UI is laid out on a 1280x720 canvas scaled to fit the screen: a phone held sideways
// gets the full 720 units of height and a wider canvas.
const UNIT = Math.min(PHONE.viewport.width / 1280, PHONE.viewport.height / 720);
const uiWidth = PHONE.viewport.width / UNIT, uiHeight = PHONE.viewport.height / UNIT;
// Canvas/MainMenu/Buttons/PlayButton: 320x70 at (60, 180) from the top left.
const PLAY = { x: (60 + 160) * UNIT, y: (180 + 35) * UNIT };
// Canvas/Shop/Box/SelectButton: 220x76, its bottom 110 above the bottom edge, 130 right of the centre.
const SELECT = { x: (uiWidth / 2 + 130) * UNIT, y: (uiHeight - 110 - 38) * UNIT };
// Nothing of the shop's UI is there: right of the robot's > button, below the advert button.
const REST = { x: (uiWidth - 160) * UNIT, y: 330 * UNIT };

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
  return ok;
}

// --- a static server for the page, on the loopback only
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const file = path.join(pageDir, name === "/" ? "index.html" : path.normalize(name).replace(/^([/\\])+/, ""));
  if (!file.startsWith(pageDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const base = `http://127.0.0.1:${server.address().port}/`;

// --- the browser: Debian's chromium from PATH
function which(name) {
  try {
    return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
  } catch {
    return "";
  }
}
const executablePath = which("chromium");
if (!executablePath) {
  console.log("browser test: chromium is not installed (bash scripts/install-deps.sh --web)");
  process.exit(1);
}
const root = typeof process.getuid === "function" && process.getuid() === 0;
async function openBrowser(profile) {
  return chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    // The sandbox stays on; chromium refuses it only to root.
    chromiumSandbox: !root,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
    ...PHONE,
  });
}

// --- pictures: a PNG decoder small enough for screenshots (8-bit RGB/RGBA, not interlaced)
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) throw new Error("unexpected PNG format");
    } else if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, px = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; x++) cur.copy(px, (y * width + x) * 3, x * channels, x * channels + 3);
    [prev, cur] = [cur, prev];
  }
  return { width, height, px };
}
// Something is drawn: many colours and real contrast, not one flat fill or a loading notice.
function notBlank(png) {
  const { width, height, px } = decodePng(png);
  const colours = new Set();
  let lo = 255, hi = 0;
  for (let i = 0; i < width * height; i += 53) {
    const r = px[i * 3], g = px[i * 3 + 1], b = px[i * 3 + 2];
    colours.add((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    const l = (r + g + b) / 3;
    lo = Math.min(lo, l);
    hi = Math.max(hi, l);
  }
  return { ok: colours.size >= 40 && hi - lo >= 80, colours: colours.size, contrast: Math.round(hi - lo) };
}
async function shot(page, name) {
  const png = await page.screenshot({ type: "png" });
  if (shotDir) fs.writeFileSync(path.join(shotDir, name), png);
  return png;
}
const lines = (page) => page.evaluate(() => (window.trimorph ? window.trimorph.lines.slice() : []));
async function waitForLine(page, pattern, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const found = (await lines(page)).find((l) => pattern.test(l));
    if (found) return found;
    const state = await page.evaluate(() => window.trimorph && window.trimorph.state);
    if (state === "failed" || state === "ended" || Date.now() > end) return null;
    await page.waitForTimeout(250);
  }
}
async function open(context, query) {
  const page = context.pages()[0] || (await context.newPage());
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  await page.goto(base + (query || ""));
  await page.waitForFunction(() => window.trimorph && window.trimorph.state !== "loading", null, { timeout: 60000 });
  return page;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "trimorph-browser-"));
try {
  // 1. The menu and a tap on PLAY.
  {
    const context = await openBrowser(path.join(work, "menu-profile"));
    const started = Date.now();
    const page = await open(context);
    let menu = null, menuMs = 0;
    while (Date.now() - started < 60000) {
      const png = await shot(page, "menu.png");
      const seen = notBlank(png);
      if (seen.ok) {
        menu = seen;
        menuMs = Date.now() - started;
        break;
      }
      await page.waitForTimeout(100);
    }
    const firstFrameMs = await page.evaluate(() => window.trimorph.firstFrameMs);
    check(menu !== null, `the page reaches the menu (${menu ? `first frame ${firstFrameMs} ms after the page ` +
          `began loading, seen in a screenshot after ${menuMs} ms; ${menu.colours} colours, contrast ` +
          `${menu.contrast}` : "the picture stayed blank"})`);
    await page.waitForTimeout(500);  // the menu's first frames settle
    await shot(page, "menu.png");
    await page.touchscreen.tap(PLAY.x, PLAY.y);
    await page.waitForTimeout(1000);
    const shop = await shot(page, "shop.png");
    check(notBlank(shop).ok, "the shop is drawn after the tap on PLAY");
    // The next tap comes from a second finger while a first one rests on an empty part of the screen:
    // every finger counts on its own.
    const cdp = await context.newCDPSession(page);
    const resting = { x: REST.x, y: REST.y, id: 1 }, tapping = { x: SELECT.x, y: SELECT.y, id: 2 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [resting] });
    await page.waitForTimeout(150);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [resting, tapping] });
    await page.waitForTimeout(150);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    check(await waitForLine(page, /^CurrentBus1$/, 10000) !== null,
          "the tap on PLAY opened the robot shop: its SELECT button takes a second finger's tap while a first " +
          "finger rests (\"CurrentBus1\")");
    await context.close();
  }

  // 2. The autoplay wins mission 1 in the page; 3. the progress is still there after a restart.
  {
    const profile = path.join(work, "play-profile");
    let context = await openBrowser(profile);
    let page = await open(context, "?autoplay");
    if (await waitForLine(page, /^CurrentBus1$/, 60000)) {
      await page.waitForTimeout(6000);
      await shot(page, "mission1.png");
    }
    const won = await waitForLine(page, /^autoplay: mission 1 won/, 300000);
    check(won !== null, `the autoplay in the page wins mission 1 (${won || (await lines(page)).slice(-5).join(" | ")})`);
    // The win is saved in that frame and written through to IndexedDB; closing after the write lands.
    const wonAt = (await lines(page)).indexOf(won);
    const stored = await page.waitForFunction((at) => window.trimorph.storedUpTo > at, wonAt, { timeout: 20000 })
      .then(() => true, () => false);
    check(stored, "the saved progress reached the browser's storage");
    await context.close();

    context = await openBrowser(profile);
    page = await open(context);
    const prefs = await page.evaluate(() => {
      try {
        return JSON.parse(FS.readFile("/data/prefs.json", { encoding: "utf8" }));
      } catch (e) {
        return { error: String(e) };
      }
    });
    check(prefs.totalLevels >= 2 && prefs.UserCash >= 500,
          `after reopening the browser the progress is there (${JSON.stringify(prefs).slice(0, 200)})`);
    await context.close();
  }
} finally {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`browser test: ${failures === 0 ? "passed" : `${failures} failed`}`);
process.exit(failures === 0 ? 0 : 1);
