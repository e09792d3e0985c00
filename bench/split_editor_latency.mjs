// Split source editing (F3) as a user meets it: the real program on a private X screen (Xvfb, no
// window manager, the browser's frame clock on), nothing attached, every key a real one (XTest) and
// every end point the screen's pixels. On a generated document of 100 KB, a paragraph on the first
// screen is edited at its end:
//   - the editor's open time, F3 to the screen showing that line of the editor as it looks once
//     open (the first open, with its scripts to load, and later ones after Escape);
//   - per keystroke (a letter and BackSpace in turn, the preview let settle in between), from the key
//     to the first change on the screen of the editor's line (its caret's blinking aside: the looks
//     of the line before the key, watched for 1.3 s, do not count) and of the preview's paragraph.
// Where the line, the paragraph and the end of the line lie comes from a calibration start with a
// debugging port. Prints medians and p95 with the machine's load.
//   QUELTO_BINARY=build/src/quelto node bench/split_editor_latency.mjs [keys=60] [KiB=100]
import os from 'node:os';
import { calibrate, longDocument, loadAverage, onPrivateScreen, rectText, sleep, summary, writeDocument, xdotool } from './desktop_bench.mjs';
import { splitLineLayout } from './split_layout.mjs';

const keys = Number(process.argv[2] || 60);
const kib = Number(process.argv[3] || 100);
const BLINK_MS = 1300;  // the editor's caret blinks on and off within this

await onPrivateScreen('quelto-split-bench-', async ({ work, display, eye, start }) => {
  const text = longDocument({ bytes: kib * 1024 });
  const file = writeDocument(work, 'long.md', text);
  const paragraphLines = text.split('\n').map((line, i) => (line.startsWith('Paragraph') ? i + 1 : 0)).filter(Boolean);

  const layout = await calibrate(display, [file], (page, window) => splitLineLayout(page, window, paragraphLines));
  const editor = rectText(layout.editor);
  const preview = rectText(layout.preview);
  await start(file);
  // The keys go where the pointer is (no window manager gives the focus): over the page.
  await xdotool(display, 'mousemove', String(layout.window.x + layout.window.width / 2), String(layout.window.y + layout.window.height / 2));
  await sleep(1000);

  // F3 to the editor's line as it looks once open, from the reading view; Escape closes the split
  // view again.
  const closed = (await eye.ask(`grab ${editor}`)).split(' ')[1];
  const openTime = async (first) => {
    if (!(await eye.ask(`until ${editor} ${closed} 5000`)).startsWith('seen')) throw new Error('the split view did not close');
    const recorded = (await eye.ask(`press F3 ${first ? 10000 : 3000} ${editor}`)).split(' ').slice(2).map((entry) => entry.split(':').map(Number));
    const settled = recorded.at(-1)[1];
    return recorded.find(([, look]) => look === settled)[0];
  };
  const loadBefore = loadAverage();
  const opens = [];
  for (let i = 0; i < 6; i++) {
    opens.push(await openTime(i === 0));
    await sleep(800);
    if (i < 5) {
      await eye.ask(`press Escape 1500 ${editor}`);
      await sleep(800);
    }
  }
  await xdotool(display, 'mousemove', String(Math.round(layout.end.x)), String(Math.round(layout.end.y)));
  await xdotool(display, 'click', '1');
  await sleep(800);

  // A letter and BackSpace in turn, so that the line keeps its length (a longer one would wrap out
  // of the watched rectangles); the next key comes once the preview has been still for 300 ms.
  const toEditor = [];
  const toPreview = [];
  let missedEditor = 0;
  let missedPreview = 0;
  const letters = 'abcdefghijklmnopqrstuvwxyz';
  for (let i = 0; i < keys; i++) {
    const editorLooks = (await eye.ask(`looks ${editor} ${BLINK_MS}`)).split(' ').slice(1).join(',');
    const previewLooks = (await eye.ask(`looks ${preview} 100`)).split(' ').slice(1).join(',');
    const key = i % 2 ? 'BackSpace' : letters[(i / 2) % letters.length];
    const [, , editorMs, previewMs] = (await eye.ask(`key ${key} 3000 2 ${editor} ${editorLooks} ${preview} ${previewLooks}`))
      .split(' ').map(Number);
    if (editorMs >= 0) toEditor.push(editorMs);
    else missedEditor++;
    if (previewMs >= 0) toPreview.push(previewMs);
    else missedPreview++;
    await eye.ask(`watch ${preview} 5000 0 300`);
  }

  console.log(`split editor on a document of ${text.split('\n').length - 1} lines (${(text.length / 1024).toFixed(0)} KiB), editing line ${layout.line},`);
  console.log(`real keys and the screen's pixels, Xvfb, nothing attached; load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
  console.log(`  open (F3 to the editor's line on screen): first ${opens[0].toFixed(1)} ms; later ${summary(opens.slice(1))}`);
  console.log(`  keystroke to the editor's line changed on screen:  ${summary(toEditor)}   goal: p95 under 16 ms`);
  console.log(`  keystroke to the preview's paragraph changed on screen: ${summary(toPreview)}   goal: under 100 ms`);
  if (missedEditor || missedPreview) console.log(`  keystrokes not shown within 3 s: editor ${missedEditor}, preview ${missedPreview}`);
});
