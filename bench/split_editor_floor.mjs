// What the split editor's keystroke could cost at best on this platform, measured as
// split_editor_latency.mjs measures ours: Chromium alone with the program's own switches (frame clock
// on) in an app window on a private X screen, real keys (XTest), the screen's pixels, nothing
// attached. Two pages on the same generated document: (a) a bare <textarea>, (b) the editor component
// alone (the program's own bundles); and (c) a bare <textarea> holding only the edited line, the
// platform's own floor (key, paint, the screen). A paragraph on the first screen is edited at its end, a letter
// and BackSpace in turn; each key is timed to the first change of that line on the screen (the looks
// of the line in the 1.3 s before the key, a blinking caret's two, do not count). Each page puts its
// caret there and tells where the line lies on the screen through a request of its own, so that no
// debugging port is needed.
//   QUELTO_BINARY=build/src/quelto node bench/split_editor_floor.mjs [keys=60] [KiB=100]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserProgram } from './browser_trace.mjs';
import { aloneArguments, savedPage } from './chromium_alone.mjs';
import { longDocument, loadAverage, onPrivateScreen, rectText, removeFolder, sleep, summary, writeDocument, xdotool } from './desktop_bench.mjs';

const keys = Number(process.argv[2] || 60);
const kib = Number(process.argv[3] || 100);
const BLINK_MS = 1300;
const bundles = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'ui-built', 'editor');

// The page's script, given the line's number: puts the caret at the line's end and posts the line's
// place on the screen (the window's content starts below whatever frame the browser draws itself).
const placeLine = (line) => `
  function onScreen(r) {
    var top = window.screenY + window.outerHeight - window.innerHeight;
    return { x: window.screenX + r.x, y: top + r.y, width: r.width, height: r.height };
  }
  function tell(place) { fetch('/place', { method: 'POST', body: JSON.stringify(place) }); }
  var LINE = ${line};`;

const textareaPage = (text, line) => `<!doctype html><meta charset="utf-8"><style>
  body { margin: 0 } textarea { display: block; box-sizing: border-box; width: 100vw; height: 100vh; margin: 0;
  border: 0; padding: 0 8px; font: 16px/24px sans-serif; resize: none }</style>
  <textarea wrap="off" spellcheck="false"></textarea><script>${placeLine(line)}
  var area = document.querySelector('textarea');
  area.value = ${JSON.stringify(text)};
  var lines = area.value.split('\\n');
  var end = lines.slice(0, LINE).join('\\n').length;
  area.focus();
  area.setSelectionRange(end, end);
  area.scrollTop = 0;  // the value's setting scrolled to its end
  setTimeout(function () { tell(onScreen({ x: 0, y: (LINE - 1) * 24, width: 600, height: 24 })); }, 500);
  </script>`;

const editorPage = (text, line) => `<!doctype html><meta charset="utf-8"><style>
  html, body { margin: 0; height: 100% } body { font: 16px/24px sans-serif } #host { height: 100% }
  .md-editor, .md-editor-area { height: 100% }</style>
  <div id="host"></div><script src="/cm6.js"></script><script src="/editor.js"></script><script>${placeLine(line)}
  var editor = window.QueltoEditor.create(document.getElementById('host'), { content: ${JSON.stringify(text)} });
  var view = window.__cm6.EditorView.findFromDOM(document.querySelector('.cm-editor'));
  var at = view.state.doc.line(LINE);
  view.dispatch({ selection: { anchor: at.to } });
  view.focus();
  setTimeout(function () {
    var content = view.contentDOM.getBoundingClientRect();
    var start = view.coordsAtPos(at.from);
    tell(onScreen({ x: content.x, y: start.top, width: Math.min(600, content.width), height: start.bottom - start.top }));
  }, 500);
  </script>`;

// Serves the pages and the editor's bundles; each page's POST of its line's place resolves `placed`.
function floorServer(pages) {
  let settle = null;
  const server = http.createServer((request, response) => {
    if (request.method === 'POST') {
      let body = '';
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => { settle?.(JSON.parse(body)); response.writeHead(204).end(); });
      return;
    }
    const page = pages[request.url];
    if (!page) return response.writeHead(404).end();
    const type = request.url.endsWith('.js') ? 'text/javascript' : 'text/html; charset=utf-8';
    response.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' }).end(page);
  });
  const placed = () => new Promise((resolve) => { settle = resolve; });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, placed })));
}

await onPrivateScreen('quelto-split-floor-', async ({ work, display, eye }) => {
  const text = longDocument({ bytes: kib * 1024 });
  const file = writeDocument(work, 'long.md', text);
  const line = text.split('\n').findIndex((l) => l.startsWith('Paragraph 1 ')) + 1;
  const { switches } = await savedPage(file, display, work);
  const pages = {
    '/textarea.html': textareaPage(text, line),
    '/editor.html': editorPage(text, line),
    '/line.html': textareaPage(text.split('\n')[line - 1], 1),
    '/cm6.js': fs.readFileSync(path.join(bundles, 'cm6.min.js')),
    '/editor.js': fs.readFileSync(path.join(bundles, 'editor.js'))
  };
  const { server, placed } = await floorServer(pages);
  const window = { x: 0, y: 0, width: 1280, height: 800 };

  // Keys to the page at `name` until `keys` are timed; answers the times in ms.
  async function timeKeys(name) {
    const profile = fs.mkdtempSync(path.join(work, 'chromium-'));
    const url = `http://127.0.0.1:${server.address().port}${name}`;
    const place = placed();
    const browser = spawn(browserProgram(), aloneArguments(switches, profile, url, { window }),
      { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    try {
      const region = rectText(await place);
      await xdotool(display, 'mousemove', String(window.width / 2), String(window.height / 2));
      await sleep(1000);
      const times = [];
      const letters = 'abcdefghijklmnopqrstuvwxyz';
      for (let i = 0; i < keys; i++) {
        const looks = (await eye.ask(`looks ${region} ${BLINK_MS}`)).split(' ').slice(1).join(',');
        const key = i % 2 ? 'BackSpace' : letters[(i / 2) % letters.length];
        const ms = Number((await eye.ask(`key ${key} 3000 1 ${region} ${looks}`)).split(' ')[2]);
        if (ms >= 0) times.push(ms);
        await sleep(100);
      }
      return times;
    } finally {
      const ended = new Promise((resolve) => browser.once('exit', resolve));
      browser.kill('SIGKILL');
      await ended;
      await removeFolder(profile);
    }
  }

  try {
    const loadBefore = loadAverage();
    const bare = await timeKeys('/textarea.html');
    const editor = await timeKeys('/editor.html');
    const alone = await timeKeys('/line.html');
    console.log(`Chromium alone with the program's switches, a document of ${text.split('\n').length - 1} lines (${(text.length / 1024).toFixed(0)} KiB), editing line ${line},`);
    console.log(`real keys and the screen's pixels, Xvfb, nothing attached; load average ${loadBefore} before, ${loadAverage()} after, on ${os.cpus().length} cores:`);
    console.log(`  keystroke to a bare textarea's line changed on screen:     ${summary(bare)}`);
    console.log(`  keystroke to the editor component's line changed on screen: ${summary(editor)}`);
    console.log(`  keystroke to a textarea of that line alone changed on screen: ${summary(alone)}`);
    const missed = [bare, editor, alone].map((times) => keys - times.length);
    if (missed.some(Boolean)) console.log(`  keystrokes not shown within 3 s: textarea ${missed[0]}, editor ${missed[1]}, line alone ${missed[2]}`);
  } finally {
    server.close();
  }
});
