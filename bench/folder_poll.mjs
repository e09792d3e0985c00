// What the files view costs while it is shown and nothing changes: the real program (fake platform)
// on a document in a folder of `count` documents; the view asks for the folder every 3 s, with the
// tag of the listing it shows. Each poll is timed over loopback, with the program's processor time;
// the same without a tag (the whole listing) for comparison. Prints the share of a core the polling
// takes.
//   QUELTO_BINARY=build/src/quelto node bench/folder_poll.mjs [count=10000] [polls=30]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { instanceToken, startApp, userFolders, waitFor } from '../tests/e2e/app_harness.mjs';

const [count = 10000, polls = 30] = process.argv.slice(2).map(Number);
const POLL_MS = 3000;
const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The program's processor time so far, in ms.
function processorMs(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * (1000 / 100);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quelto-folder-poll-'));
for (let i = 0; i < count; i++) fs.writeFileSync(path.join(work, `document-${i}.md`), `# Document ${i}\n`);
const folders = userFolders();
const app = await startApp(path.join(work, 'document-0.md'), { folders });
try {
  await waitFor(() => app.output.stdout.includes('quelto started'), { what: 'the program' });
  const token = instanceToken(folders, app);
  const get = (headers = {}) => fetch(`${app.origin}/_files`, { headers: { cookie: `quelto_token=${token}`, 'x-quelto-tab': '1', ...headers } });
  const first = await get();
  const listing = await first.arrayBuffer();
  const tag = first.headers.get('etag');
  if (first.status !== 200 || !tag) throw new Error(`the listing answered ${first.status} ${tag}`);
  const measure = async (headers, status) => {
    const walls = [];
    const before = processorMs(app.child.pid);
    for (let i = 0; i < polls; i++) {
      const started = performance.now();
      const answer = await get(headers);
      await answer.arrayBuffer();
      if (answer.status !== status) throw new Error(`a poll answered ${answer.status}, not ${status}`);
      walls.push(performance.now() - started);
    }
    return { wall: median(walls), processor: (processorMs(app.child.pid) - before) / polls };
  };
  const loadBefore = loadAverage();
  const unchanged = await measure({ 'if-none-match': tag }, 304);
  const whole = await measure({}, 200);
  console.log(`a folder of ${count} documents, ${polls} polls each (fake platform), load average ${loadBefore} before, ${loadAverage()} after:`);
  console.log(`  unchanged (304, the tag sent): median ${unchanged.wall.toFixed(1)} ms, ${unchanged.processor.toFixed(1)} ms of the program's processor time a poll, ${(unchanged.processor / POLL_MS * 100).toFixed(1)} % of a core at one poll every ${POLL_MS / 1000} s`);
  console.log(`  the whole listing (${listing.byteLength} bytes): median ${whole.wall.toFixed(1)} ms, ${whole.processor.toFixed(1)} ms a poll`);
} finally {
  await app.stop();
  folders.remove();
  fs.rmSync(work, { recursive: true, force: true });
}
