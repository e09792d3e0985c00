// Closing the window with unsaved split-editor text, as its user meets it: the real program as its
// window on an X screen with openbox, a generated document of 1, 10 and 50 MB open in the split
// editor (F3) with a line typed at its end and not saved, then the window manager's close. Timed from
// the close request to the end of the process, which comes only once the text is on disk (checked
// after each run), and from the same request to the moment the file on disk has the typed text's
// size (polled every 5 ms): the rest is the program's own end (the close version, the browser's exit).
// Prints, per size, the median and the slowest of the runs with the machine's load.
//   QUELTO_BINARY=build/src/quelto node bench/close_pending_save.mjs [runs=3] [sizes in MB=1,10,50]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { runAttached } from '../tests/e2e/app_harness.mjs';
import { managedClients } from '../tests/e2e/x_screen.mjs';
import { longDocument, onPrivateScreen } from './desktop_bench.mjs';

const runs = Number(process.argv[2] || 3);
const sizes = (process.argv[3] || '1,10,50').split(',').map(Number);
const DEADLINE = 600000;
const TYPED = '\nTyped before closing.';

await onPrivateScreen('quelto-close-bench-', async ({ work, display }) => {
  for (const megabytes of sizes) {
    const text = longDocument({ bytes: megabytes * 1024 * 1024 });
    const times = [];
    const written = [];
    const loads = [];
    for (let run = 0; run < runs; run++) {
      const file = path.join(work, `close-${megabytes}.md`);
      fs.writeFileSync(file, text);
      const program = await runAttached(file, { env: { DISPLAY: display } });
      try {
        const { page } = program;
        await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: DEADLINE });
        await page.keyboard.press('F3');
        await page.waitForSelector('#__md_split .cm-content', { timeout: DEADLINE });
        await page.click('#__md_split .cm-content', { timeout: DEADLINE });
        await page.keyboard.press('Control+End');
        await page.keyboard.type(TYPED);
        await page.waitForFunction((typed) => {
          const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
          return view.state.doc.sliceString(view.state.doc.length - typed.length) === typed;
        }, TYPED, { timeout: DEADLINE });
        loads.push(os.loadavg()[0]);
        const [window] = managedClients(display);
        const asked = performance.now();
        execFileSync('wmctrl', ['-i', '-c', window], { env: { ...process.env, DISPLAY: display } });
        const size = Buffer.byteLength(text + TYPED);
        const onDisk = setInterval(() => {
          if (written.length === times.length && fs.statSync(file, { throwIfNoEntry: false })?.size === size)
            written.push(performance.now() - asked);
        }, 5);
        const ended = await program.app.exited;
        times.push(performance.now() - asked);
        clearInterval(onDisk);
        if (ended.code !== 0) throw new Error(`the program ended with ${JSON.stringify(ended)}`);
        if (fs.readFileSync(file, 'utf8') !== text + TYPED) throw new Error(`${megabytes} MB: the typed text is not on disk`);
      } finally {
        await program.end();
      }
    }
    const figures = (samples) => {
      const sorted = [...samples].sort((a, b) => a - b);
      return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, slowest ${sorted.at(-1).toFixed(0)} ms`;
    };
    console.log(`${megabytes} MB: close to text on disk ${figures(written)}; close to end ${figures(times)} ` +
      `(${runs} runs; load ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)} on ${os.cpus().length} cores)`);
  }
}, { openbox: true });
