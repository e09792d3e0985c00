// Chromium alone beside the program, for the benches that set the two against each other: the
// browser program the program itself runs, with the program's own switches for a desktop (as its
// platform layer builds them, read from a fake run's journal), showing the program's own page of a
// document (saved whole by MD_HTML_OUTPUT) served over loopback HTTP as the program serves it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { waitFor } from '../tests/e2e/app_harness.mjs';

// The page of `file` saved whole by a run under the fake platform, and the browser switches its
// journal names for a desktop on `display`.
export async function savedPage(file, display, work) {
  const output = path.join(work, `${path.basename(file, '.md')}.html`);
  const home = fs.mkdtempSync(path.join(work, 'save-'));
  const journal = path.join(home, 'journal.jsonl');
  const env = { ...process.env, APPDATA: home, LOCALAPPDATA: home, USERPROFILE: home, QUELTO_PLATFORM: 'fake', DISPLAY: display,
    QUELTO_PLATFORM_JOURNAL: journal, QUELTO_PLATFORM_MUTEX_DIR: path.join(home, 'm'), MD_HTML_OUTPUT: output, PORT: '0' };
  const child = spawn(process.env.QUELTO_BINARY, [file], { env, stdio: 'ignore' });
  try {
    await waitFor(() => fs.existsSync(output) && fs.statSync(output).size > 0, { what: 'the saved page' });
    const created = await waitFor(() => fs.existsSync(journal) && fs.readFileSync(journal, 'utf8').split('\n').filter(Boolean)
      .map((line) => JSON.parse(line)).find((entry) => entry.call === 'web_context.create'), { what: 'the web context in the journal' });
    return { page: fs.readFileSync(output), switches: created.arguments };
  } finally {
    child.kill('SIGKILL');
  }
}

// Serves `pages` (path to bytes) as the program serves its own page: not to be cached.
export function pageServer(pages) {
  const server = http.createServer((request, response) => {
    const page = pages[request.url];
    if (!page) return response.writeHead(404).end();
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    response.end(page);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The arguments of Chromium alone: the program's switches, its own profile, an app window on the
// page (at a window's place and size when given), a debugging port only when given. Run as root
// without its sandbox, Chromium puts a warning bar over a window it opens itself (never over the
// program's, which are opened by a page): "--test-type" keeps it away.
export function aloneArguments(switches, profile, url, { window, debugPort } = {}) {
  return [
    ...switches.filter((s) => s !== '--remote-debugging-pipe' && !s.startsWith('--user-data-dir=') && s !== 'about:blank'),
    `--user-data-dir=${profile}`, ...(switches.includes('--no-sandbox') ? ['--test-type'] : []),
    ...(window ? [`--window-position=${window.x},${window.y}`, `--window-size=${window.width},${window.height}`] : []),
    ...(debugPort ? [`--remote-debugging-port=${debugPort}`] : []),
    `--app=${url}`
  ];
}
