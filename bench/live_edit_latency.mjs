// In-place editing (F2) under headless chromium against the real server, on a generated document of
// about 1 MiB: the time from a click on a paragraph to the first painted frame with its source open
// and focused in the editor, and the time from leaving an edited block (Escape after one typed
// letter) to the first painted frame showing its rendered form with the new text. Both are taken in
// the page, from the event's time stamp, so the bench's own round trips do not count. The events
// are dispatched in the page, as the mouse and the keyboard give them. The page readies a block when
// the button goes down, so the click is also timed from the press, the click following at once (a
// user holds the button far longer). Prints median and p95 with the machine's load.
//   QUELTO_E2E_SERVER=build/tests/e2e/quelto_e2e_server node bench/live_edit_latency.mjs [rounds=20]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, openTabPage, startServer, tempDir } from '../tests/e2e/harness.mjs';
import { longDocument, summary } from './page_bench.mjs';

const rounds = Number(process.argv[2] || 20);
const SIZE = Number(process.env.BENCH_SIZE || 1024 * 1024);

const work = tempDir('quelto-live-bench-');
const file = path.join(work, 'long.md');
const text = longDocument({ bytes: SIZE });
fs.writeFileSync(file, text);
const paragraphLines = text.split('\n').map((line, i) => (line.startsWith('Paragraph') ? i + 1 : 0)).filter(Boolean);
const server = await startServer(file);
const browser = await launchBrowser();
try {
  const { page } = await openTabPage(browser.context, server);
  await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs && window.__mdShownSource && window.__mdShownSource() !== null,
    null, { timeout: 120000 });
  await page.evaluate(() => window.__mdLoadEditJs());
  await page.keyboard.press('F2');
  await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: 120000 });

  // One round inside the page: a click on the paragraph of the line (mouse down and click at its
  // middle, as the mouse gives them), one letter added at the end of the open block, then Escape on
  // the editor. Resolves to the two times, each from the event's time stamp to the frame painted
  // once the page is where it should be.
  async function round(line) {
    return page.evaluate((at) => new Promise((resolve, reject) => {
      const painted = (start, ready, done) => {
        const check = () => {
          if (!ready()) return false;
          watch.disconnect();
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
          return true;
        };
        const watch = new MutationObserver(check);
        watch.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
        check();
      };
      const target = document.querySelector(`[data-md-line="${at}"]`);
      target.scrollIntoView({ block: 'center' });
      // The click comes once the page has settled after the jump: a part of the page coming into
      // view is decorated (fold marks and the like) in the frames after it, which is the scroll's
      // cost and not the click's; a user's click follows the scroll by far more than a few frames.
      const settled = (then) => requestAnimationFrame(() => requestAnimationFrame(() =>
        requestIdleCallback(() => requestAnimationFrame(() => setTimeout(then)), { timeout: 1000 })));
      settled(() => {
        const box = target.getBoundingClientRect();
        const point = { clientX: box.left + 20, clientY: box.top + box.height / 2, bubbles: true, cancelable: true, button: 0 };
        const press = new MouseEvent('mousedown', point);
        target.dispatchEvent(press);
        const click = new MouseEvent('click', point);
        const held = click.timeStamp - press.timeStamp;
        painted(click.timeStamp, () => {
          const content = document.querySelector('.__md_le_block .cm-content');
          return !!content && content.contains(document.activeElement);
        }, (open) => {
          const dom = document.querySelector('.__md_le_block .cm-editor');
          const view = window.__cm6.EditorView.findFromDOM(dom);
          view.dispatch({ changes: { from: view.state.doc.length, insert: 'x' } });
          setTimeout(() => {
            const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
            painted(escape.timeStamp, () => {
              const block = document.querySelector(`[data-md-line="${at}"]`);
              return !document.querySelector('.__md_le_block') && !!block && !block.classList.contains('__md_le_hidden') &&
                block.textContent.endsWith('x');
            }, (render) => resolve({ open, pressed: open + held, render }));
            view.contentDOM.dispatchEvent(escape);
          }, 50);
        });
        target.dispatchEvent(click);
      });
      setTimeout(() => reject(new Error('no answer at line ' + at)), 30000);
    }), line);
  }

  const loadBefore = os.loadavg()[0];
  const toEditable = [];
  const fromPress = [];
  const toRendered = [];
  for (let r = 0; r < rounds; r++) {
    const times = await round(paragraphLines[Math.floor(((r + 0.5) / rounds) * paragraphLines.length)]);
    toEditable.push(times.open);
    fromPress.push(times.pressed);
    toRendered.push(times.render);
    await page.waitForTimeout(300);  // the save of the round goes out before the next one
  }

  console.log(`in-place editing on a document of ${text.split('\n').length - 1} lines (${(text.length / 1024).toFixed(0)} KiB),`);
  console.log(`load average ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores:`);
  console.log(`  click to editable block: ${summary(toEditable)}   goal: under 50 ms`);
  console.log(`  press to editable block, the click at once: ${summary(fromPress)}`);
  console.log(`  leaving to rendered block: ${summary(toRendered)}   goal: under 100 ms`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
