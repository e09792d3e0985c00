// Saving and exporting as a user meets them: the real program on a private X screen (Xvfb, no window
// manager), nothing attached, every click and key a real one (XTest), end points on the screen and on
// the disk. The document: about 1 MiB of Markdown showing 20 local images of 50 KB each.
//   export: the standalone HTML export from the reading view's context menu (a right click, "Print
//     or export", "Export HTML"): from the click on the item to its Save As dialog (zenity) on the
//     screen, and from Enter in the dialog (a new file's path typed in it before) to the exported
//     file whole on the disk.
//   save: in the split editor (F3), a letter typed at the end of a paragraph, then Ctrl+S: from the
//     keys to the document's new bytes on the disk (its change time moves; the bench looks every
//     millisecond) and to the page's "saved" toast on the screen.
// Where the menu's items, the paragraph and the toasts lie comes from a calibration start with a
// debugging port. Prints medians and p95 with the machine's load.
//   QUELTO_BINARY=build/src/quelto node bench/save_and_export.mjs [exports=5] [saves=20]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { calibrate, longDocument, loadAverage, onPrivateScreen, onScreen, rectText, sleep, summary, writeDocument,
  xdotool } from './desktop_bench.mjs';
import { splitLineLayout, toastPlace } from './split_layout.mjs';
import { listWindows } from '../tests/e2e/x_screen.mjs';

const exports = Number(process.argv[2] || 5);
const saves = Number(process.argv[3] || 20);
const IMAGES = 20;

// Resolves to the time (ms since the epoch) at which `check` first holds, looking every millisecond.
function firstTime(check, timeout = 30000) {
  const start = Date.now();
  return new Promise((resolve) => {
    const timer = setInterval(() => {
      if (check()) {
        clearInterval(timer);
        resolve(Date.now());
      } else if (Date.now() - start > timeout) {
        clearInterval(timer);
        resolve(NaN);
      }
    }, 1);
  });
}

// Resolves to the time (ms since the epoch) at which the file first had the size it then keeps for
// half a second: the time it was whole (the export writes it in place).
async function wholeTime(target, timeout = 60000) {
  const sizeNow = () => (fs.existsSync(target) ? fs.statSync(target).size : -1);
  let size = -1;
  let since = NaN;
  await firstTime(() => {
    const now = sizeNow();
    if (now !== size) {
      size = now;
      since = Date.now();
    }
    return size > 0 && Date.now() - since > 500;
  }, timeout);
  return since;
}


await onPrivateScreen('quelto-save-bench-', async ({ work, display, eye, start }) => {
  fs.mkdirSync(path.join(work, 'img'));
  const pixels = Buffer.alloc(50 * 1024, 0).map((_, i) => (i * 131) % 251);
  for (let i = 0; i < IMAGES; i++) fs.writeFileSync(path.join(work, 'img', `p${i}.png`), pixels);
  const lines = longDocument({ bytes: 1024 * 1024 }).split('\n');
  const imageEvery = Math.floor(lines.length / IMAGES);
  for (let i = IMAGES - 1; i >= 0; i--) lines.splice(40 + i * imageEvery, 0, '', `![p](img/p${i}.png)`, '');
  const text = lines.join('\n');
  const file = writeDocument(work, 'doc.md', text);
  const paragraphLines = lines.map((line, i) => (line.startsWith('Paragraph') ? i + 1 : 0)).filter(Boolean);
  const dialogShown = () => listWindows(display, 'xdotool', ['search', '--onlyvisible', '--class', 'zenity'], { nothingFound: 1 }).trim();

  const layout = await calibrate(display, [file], async (page, window) => {
    const toast = await toastPlace(page, window);
    const heading = await page.evaluate(() => {
      const r = [...document.querySelectorAll('h1')].find((h) => !h.closest('[id^="__md_"]')).getBoundingClientRect();
      return { x: r.x + 10, y: r.y + r.height / 2 };
    });
    await page.mouse.click(heading.x, heading.y, { button: 'right' });
    const item = async (key) => {
      const box = await page.locator(`.__md_menu_item:has([data-i18n="${key}"])`).boundingBox();
      return { x: box.x + 10, y: box.y + box.height / 2 };
    };
    const printOrExport = await item('previewMenu.printOrExport');
    await page.mouse.move(printOrExport.x, printOrExport.y);
    await page.locator('#__md_menu_1').waitFor();
    const exportHtml = await item('previewMenu.exportHtml');
    await page.keyboard.press('Escape');
    const point = (at) => onScreen(window, { ...at, width: 0, height: 0 });
    return { toast, menuAt: point(heading), printOrExport: point(printOrExport), exportHtml: point(exportHtml),
      split: await splitLineLayout(page, window, paragraphLines) };
  });
  const moveTo = (at) => xdotool(display, 'mousemove', String(Math.round(at.x)), String(Math.round(at.y)));
  await start(file);
  const loadBefore = loadAverage();

  const toDialog = [];
  const toWritten = [];
  const quiet = rectText({ x: 0, y: 0, width: 4, height: 4 });
  for (let round = 0; round < exports; round++) {
    const target = path.join(work, `export-${round}.html`);
    await moveTo(layout.menuAt);
    await xdotool(display, 'click', '3');
    await sleep(300);
    await moveTo(layout.printOrExport);
    await sleep(400);
    await moveTo(layout.exportHtml);
    await sleep(300);
    const clicked = Number((await eye.ask(`press button 1 ${quiet}`)).split(' ')[1]);
    let dialog = '';
    while (!(dialog = await dialogShown())) await sleep(2);
    toDialog.push(Date.now() - clicked);
    await sleep(800);
    // No window manager gives the dialog the keyboard: it is given as one would.
    await xdotool(display, 'windowfocus', '--sync', dialog.split('\n').at(-1));
    await xdotool(display, 'key', 'ctrl+a');
    await xdotool(display, 'type', '--delay', '5', target);
    await sleep(500);
    const written = wholeTime(target);
    const entered = Number((await eye.ask(`press Return 1 ${quiet}`)).split(' ')[1]);
    toWritten.push(await written - entered);
    while (await dialogShown()) await sleep(50);
    await sleep(1500);
  }

  await xdotool(display, 'key', 'F3');
  await sleep(3000);
  await moveTo(layout.split.end);
  await xdotool(display, 'click', '1');
  await sleep(800);
  const toast = rectText(layout.toast);
  const toDisk = [];
  const toToast = [];
  for (let round = 0; round < saves; round++) {
    await eye.ask(`press ${'abcdefghijklmnopqrstuvwxyz'[round % 26]} 300 ${quiet}`);
    await sleep(300);
    const before = fs.statSync(file).ctimeMs;
    const same = (await eye.ask(`looks ${toast} 100`)).split(' ').slice(1).join(',');
    const written = firstTime(() => fs.statSync(file).ctimeMs !== before);
    const [, at, shown] = (await eye.ask(`key Control_L+s 5000 1 ${toast} ${same}`)).split(' ').map(Number);
    toDisk.push(await written - at);
    if (shown >= 0) toToast.push(shown);
    await sleep(1800);  // the toast goes before the next round
  }

  console.log(`saving and exporting a document of ${(text.length / 1024).toFixed(0)} KiB with ${IMAGES} images of 50 KB,`);
  console.log(`real clicks and keys, Xvfb, nothing attached; load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
  console.log(`  export HTML: click on the item to the Save As dialog on screen ${summary(toDialog)}`);
  console.log(`               Enter in the dialog to the file whole on the disk ${summary(toWritten)}   goal (the route's): under 300 ms`);
  console.log(`  save (Ctrl+S in the split editor): to the new bytes on the disk ${summary(toDisk)}   goal (the route's): under 20 ms`);
  console.log(`                                     to the "saved" toast on screen ${summary(toToast)}`);
});
