// In-place editing (F2) as a user meets it: the real program on a private X screen (Xvfb, no window
// manager, the browser's frame clock on), nothing attached, every click and key a real one (XTest)
// and every end point the screen's pixels. On a generated document of about 1 MiB, rounds over the
// paragraphs of the first screen, each: the pointer rests on the paragraph, a click opens its source
// (timed from the click to the first change of the paragraph's place on the screen), one letter is
// typed, and Escape leaves it (timed from the key to the screen showing the block as it looks once
// rendered with the letter). Where the paragraphs lie comes from a calibration start with a debugging
// port. Prints medians and p95 with the machine's load.
//   QUELTO_BINARY=build/src/quelto node bench/live_edit_latency.mjs [rounds=20] [KiB=1024]
import os from 'node:os';
import { calibrate, longDocument, loadAverage, onPrivateScreen, onScreen, rectText, sleep, summary, writeDocument,
  xdotool } from './desktop_bench.mjs';

const rounds = Number(process.argv[2] || 20);
const kib = Number(process.argv[3] || 1024);

// The changes an input made to a rectangle, as [ms, look] from the look before it.
const changes = (answer) => answer.split(' ').slice(2).map((entry) => entry.split(':').map(Number));

await onPrivateScreen('quelto-live-bench-', async ({ work, display, eye, start }) => {
  const text = longDocument({ bytes: kib * 1024 });
  const file = writeDocument(work, 'long.md', text);
  const paragraphLines = text.split('\n').map((line, i) => (line.startsWith('Paragraph') ? i + 1 : 0)).filter(Boolean);

  // The paragraphs wholly on the first screen once editing is on, where they lie.
  const layout = await calibrate(display, [file], async (page, window) => {
    await page.keyboard.press('F2');
    await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'));
    await sleep(1000);
    const found = await page.evaluate((lines) => lines.map((line) => {
      const r = document.querySelector(`[data-md-line="${line}"]`)?.getBoundingClientRect();
      return r && r.top > 0 && r.bottom < window.innerHeight ? { line, x: r.x, y: r.y, width: r.width, height: r.height } : null;
    }).filter(Boolean), paragraphLines);
    if (!found.length) throw new Error('no paragraph on the first screen');
    return { paragraphs: found.map((box) => ({ line: box.line, ...onScreen(window, box) })) };
  });
  await start(file);
  // The keys go where the pointer is (no window manager gives the focus): over the page.
  const first = layout.paragraphs[0];
  await xdotool(display, 'mousemove', String(Math.round(first.x + 20)), String(Math.round(first.y + first.height / 2)));
  await sleep(300);
  await xdotool(display, 'key', 'F2');
  await sleep(2000);

  const loadBefore = loadAverage();
  const toEditable = [];
  const toRendered = [];
  for (let r = 0; r < rounds; r++) {
    const paragraph = layout.paragraphs[r % layout.paragraphs.length];
    const region = rectText(paragraph);
    await xdotool(display, 'mousemove', String(Math.round(paragraph.x + 20)), String(Math.round(paragraph.y + paragraph.height / 2)));
    await sleep(300);
    const opened = changes(await eye.ask(`press button 1500 ${region}`));
    if (opened.length > 1) toEditable.push(opened[1][0]);
    await sleep(300);
    await eye.ask(`press x 500 ${region}`);
    const left = changes(await eye.ask(`press Escape 3000 ${region}`));
    const rendered = left.at(-1)[1];
    toRendered.push(left.find(([, look]) => look === rendered)[0]);
    await sleep(500);  // the round's save goes out before the next one
  }

  console.log(`in-place editing on a document of ${text.split('\n').length - 1} lines (${(text.length / 1024).toFixed(0)} KiB),`);
  console.log(`real clicks and keys and the screen's pixels, Xvfb, nothing attached; load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
  console.log(`  click to the block changed on screen (its editor): ${summary(toEditable)}   goal: under 50 ms`);
  console.log(`  Escape to the block rendered on screen: ${summary(toRendered)}   goal: under 100 ms`);
});
