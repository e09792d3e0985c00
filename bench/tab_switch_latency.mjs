// Tab switch latency of the real program under headless chromium: two open documents of about 1 MB,
// switched 50 times through the page's "tab-activate:" message. Each switch is measured from the
// program's log line for the message's event to the line for the incoming page's painted report
// (the outgoing view is hidden right then), and to the "painted" completion line, which follows the
// session and instance-record writes. All three lines are stamped by the program itself, so the
// bench's own polling does not count. Prints the median and p95 of both, with the machine's load.
// The first switches warm up and are not counted: each page's first activation runs one-time work
// (the rest of a 1 MB body arriving, the reload a suspended page owes for an event it missed).
//   QUELTO_BINARY=build/src/quelto node bench/tab_switch_latency.mjs [switches=50] [warm-up=6]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { DEBUG_PORT_ENV, connectBrowser, startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';

const switches = Number(process.argv[2] || 50);
const warmUp = Number(process.argv[3] ?? 6);
const DEADLINE = 120000;

// About 1 MB of ordinary prose with headings, lists, code and a table now and then.
function megabyteDocument(name) {
  const section = (i) => `## ${name} section ${i}\n\nSome *emphasis*, a [link](https://example.org/${i}) and \`code\`. `
    + 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.\n\n'
    + `- item one of ${i}\n- item two of ${i}\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n\`\`\`js\nconst x = ${i};\n\`\`\`\n\n`;
  let text = `# ${name}\n\n`;
  for (let i = 0; text.length < 1024 * 1024; i++) text += section(i);
  return text;
}

// "[HH:MM:SS.mmm]" as milliseconds of the day.
function stampOf(line) {
  const m = /^\[(\d\d):(\d\d):(\d\d)\.(\d{3})\]/.exec(line);
  return m ? ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 1000 + Number(m[4]) : null;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-switch-bench-'));
const files = ['first', 'second'].map((name) => {
  const file = path.join(work, `${name}.md`);
  fs.writeFileSync(file, megabyteDocument(name));
  return file;
});
const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
const app = await startApp(files[0], { folders, platform: 'linux', env: DEBUG_PORT_ENV });
const lines = () => app.output.stderr.split('\n');
const logged = (text) => waitFor(() => lines().find((line) => line.includes(text)), { what: text, timeout: DEADLINE });
let browser;
try {
  browser = await connectBrowser(folders, { timeout: DEADLINE });
  await app.fetch('/_tabs/open', { method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ path: files[1] }) });
  await logged('交接完成（painted）→ tab 2');
  await logged('TabReady 到达 tab 2');
  const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(app.origin)),
    { what: 'a tab page', timeout: DEADLINE });
  const painted = [];
  const completed = [];
  const loadBefore = os.loadavg()[0];
  for (let i = 0; i < warmUp + switches; i++) {
    const target = i % 2 === 0 ? 1 : 2;
    const seen = lines().length;
    await page.evaluate((id) => window.ipc.postMessage(`tab-activate:${id}`), target);
    const done = await waitFor(() => lines().slice(seen - 1).find((line) => line.includes(`交接完成（`) && line.endsWith(`→ tab ${target}`)),
      { what: `switch ${i}`, timeout: DEADLINE });
    if (!done.includes('（painted）')) throw new Error(`switch ${i} did not finish painted: ${done}`);
    if (i < warmUp) continue;
    const since = lines().slice(seen - 1);
    const start = stampOf(since.find((line) => line.includes(`ActivateTab tab ${target}`)));
    painted.push(stampOf(since.find((line) => line.includes(`首帧确认到达 tab ${target} #`))) - start);
    completed.push(stampOf(done) - start);
  }
  const summary = (samples) => {
    samples.sort((a, b) => a - b);
    const at = (q) => samples[Math.min(samples.length - 1, Math.ceil(q * samples.length) - 1)];
    return `median ${at(0.5)} ms, p95 ${at(0.95)} ms, min ${samples[0]} ms, max ${samples.at(-1)} ms`;
  };
  console.log(`tab switch, ${painted.length} switches between two ~1 MB documents (after ${warmUp} to warm up),`);
  console.log(`load average ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores:`);
  console.log(`  message to painted:   ${summary(painted)}`);
  console.log(`  message to completed: ${summary(completed)}`);
  console.log('  goal: median under 50 ms, p95 under 120 ms; the page\'s probe waits until its DOM has been quiet');
  console.log('  for 120 ms (a page long still does not wait) and then two frames');
} finally {
  if (browser) await browser.close().catch(() => {});
  await app.stop();
  folders.remove();
  fs.rmSync(work, { recursive: true, force: true });
}
