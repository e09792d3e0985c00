// What a tab's page costs as it is opened into the running window: the real program on a private X
// screen (Xvfb, no window manager), nothing attached to its browser. Documents of about 10 KB are
// opened one after another in new tabs (as another start hands them over, through /_tabs/open); each
// open is timed from the request to the program's line for the completed switch to the new tab (its
// page has painted in the window). The first open of a run finds the browser's cache empty. Then the
// page of one tab is fetched `gets` times over loopback, as its view fetches it: its bytes, and the
// program's processor time and the wall time per page.
//   QUELTO_BINARY=build/src/quelto node bench/tab_page_open.mjs [opens=8] [gets=300]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { instanceToken, postPath, startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';
import { startXScreen } from '../tests/e2e/x_screen.mjs';

const [opens = 8, gets = 300] = process.argv.slice(2).map(Number);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

function document(title) {
  const paragraph = 'Some *emphasis*, a [link](https://example.org/) and `code`. Lorem ipsum dolor sit amet.\n\n';
  let text = `# ${title}\n\n`;
  while (text.length < 10 * 1024) text += `## Part ${text.length}\n\n${paragraph}- one\n- two\n\n`;
  return text;
}

// The program's processor time so far, in ms.
function processorMs(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * (1000 / 100);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-page-open-'));
const files = Array.from({ length: opens + 1 }, (_, i) => {
  const file = path.join(work, `document-${i}.md`);
  fs.writeFileSync(file, document(`Document ${i}`));
  return file;
});
const screen = await startXScreen();
const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
const app = await startApp(files[0], { folders, platform: 'linux', env: { DISPLAY: screen.display } });
const log = () => app.output.stderr;
try {
  await waitFor(() => log().includes('tab-parsed 到达 tab 1'), { what: 'the first page' });
  await sleep(2000);
  const loadBefore = loadAverage();
  const token = instanceToken(folders, app);
  const times = [];
  for (let i = 1; i <= opens; i++) {
    const started = performance.now();
    const answer = await postPath(app, token, '/_tabs/open', files[i]);
    if (answer.status !== 200) throw new Error(`the open answered ${answer.status}`);
    await waitFor(() => log().includes(`）→ tab ${i + 1}\n`), { what: `the switch to tab ${i + 1}` });
    times.push(performance.now() - started);
    await sleep(1500);
  }
  const page = () => fetch(`${app.origin}/?tab=2`, { headers: { cookie: `quelto_token=${token}` } });
  const bytes = (await (await page()).arrayBuffer()).byteLength;
  const processorBefore = processorMs(app.child.pid);
  const wallBefore = performance.now();
  for (let i = 0; i < gets; i++) await (await page()).arrayBuffer();
  const processor = (processorMs(app.child.pid) - processorBefore) / gets;
  const wall = (performance.now() - wallBefore) / gets;
  console.log(`10 KB documents opened in new tabs (Xvfb, nothing attached), load average ${loadBefore} before, ${loadAverage()} after:`);
  console.log(`  the first open ${times[0].toFixed(0)} ms; the later ones median ${median(times.slice(1)).toFixed(0)} ms (${times.slice(1).map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`  a tab's page: ${bytes} bytes; ${processor.toFixed(2)} ms of the program's processor time and ${wall.toFixed(2)} ms wall a page (${gets} pages)`);
} finally {
  await app.stop();
  folders.remove();
  screen.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
