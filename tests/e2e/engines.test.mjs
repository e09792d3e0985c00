// The engines as a user meets them: a document with a diagram, a formula, code and headings offers
// each engine once, downloads it from a loopback mirror with visible progress, then draws the
// diagram, typesets the formula with KaTeX's fonts, colours the code and shows the mind map. A
// second start over the same per-user folders draws everything with the mirror gone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, launchBrowser, openTabPage, startServer, tempDir } from './harness.mjs';
import { startEngineMirror, useMirror } from './engine_mirror.mjs';

const DOCUMENT = [
  '# Engines', '', '## Diagram', '', '```mermaid', 'graph TD', '  Start --> Finish', '```', '',
  '## Formula', '', '$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$', '', '## Code', '', '```js',
  'const answer = 42; // the answer', 'function ask() { return answer; }', '```', ''
].join('\n');

const shot = (page, name) => page.screenshot({ path: path.join(artifactsDir, `engines-${name}.png`) });

// Chromium reports policy violations on the console; none may occur.
function watchPolicy(page) {
  const violations = [];
  page.on('console', (message) => {
    if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
  });
  return violations;
}

describe('engines on demand', () => {
  let workDir, home, documentPath, mirror, browser, restoreEnv;

  before(async () => {
    workDir = tempDir('quelto-e2e-engines-');
    home = tempDir('quelto-e2e-engines-home-');
    documentPath = path.join(workDir, 'engines.md');
    fs.writeFileSync(documentPath, DOCUMENT);
    fs.mkdirSync(artifactsDir, { recursive: true });
    // Mirror A lacks the mermaid file: the download falls back to mirror C.
    mirror = await startEngineMirror({ paceMs: 40, missing: ['/npm/mermaid@11.12.0/dist/mermaid.min.js'] });
    restoreEnv = useMirror(mirror);
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    if (mirror) await mirror.close();
    if (restoreEnv) restoreEnv();
    fs.rmSync(workDir, { recursive: true, force: true });
    fs.rmSync(home, { recursive: true, force: true });
  });

  async function rendered(page) {
    await page.waitForSelector('.__md_mermaid svg');
    await page.waitForSelector('x-equation .katex-display .katex-html');
    await page.waitForSelector('pre code.hljs .hljs-keyword');
    return page.evaluate(async () => {
      await document.fonts.ready;
      return {
        nodes: document.querySelectorAll('.__md_mermaid svg .node').length,
        mathFont: getComputedStyle(document.querySelector('.katex')).fontFamily,
        mainFont: document.fonts.check('16px KaTeX_Main'),
        keywordColor: getComputedStyle(document.querySelector('.hljs-keyword')).color,
        offers: document.querySelectorAll('.__md_engine_offer').length
      };
    });
  }

  async function openMindmap(page) {
    await page.evaluate(() => window.__mdOpenMindmap());
  }

  test('first start: offers, downloads with progress, renders', async () => {
    const server = await startServer(documentPath, { home });
    try {
      const { page, errors } = await openTabPage(browser.context, server);
      const violations = watchPolicy(page);
      for (const id of ['mermaid', 'katex', 'highlight']) await page.waitForSelector(`#__md_engine_offer_${id}`);
      await shot(page, '1-offers');

      await page.click('#__md_engine_offer_mermaid button.__md_primary');
      await page.waitForFunction(() => {
        const text = document.querySelector('#__md_engine_offer_mermaid p');
        const match = text && text.textContent.match(/(\d+)%/);
        return match && Number(match[1]) > 0 && Number(match[1]) < 100;
      });
      const bar = await page.$eval('#__md_engine_offer_mermaid .__md_engine_bar > div', (fill) => fill.style.width);
      assert.match(bar, /^\d+%$/);
      await shot(page, '2-progress');
      await page.click('#__md_engine_offer_katex button.__md_primary');
      await page.click('#__md_engine_offer_highlight button.__md_primary');

      const result = await rendered(page);
      assert.ok(result.nodes >= 2, 'the diagram has its two nodes');
      assert.match(result.mathFont, /KaTeX_Main/);
      assert.ok(result.mainFont, 'the KaTeX main font loaded from the cache');
      assert.notEqual(result.keywordColor, 'rgb(0, 0, 0)');
      assert.equal(result.offers, 0);
      assert.ok(mirror.requests.includes('/npm/mermaid@11.12.0/dist/mermaid.min.js'));
      assert.ok(mirror.requests.includes('/ajax/libs/mermaid/11.12.0/mermaid.min.js'));
      await shot(page, '3-rendered');

      await openMindmap(page);
      await page.click('#__md_dialog_mindmap_download .__md_dialog_buttons button:last-child');
      await page.waitForSelector('svg.__md_mindmap g.markmap-node');
      const nodes = await page.$$eval('svg.__md_mindmap g.markmap-node', (list) => list.length);
      assert.equal(nodes, 4, 'the title and its three sections');
      await shot(page, '4-mindmap');
      assert.deepEqual(violations, []);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      await server.stop();
    }
  });

  test('second start: everything from the cache with the mirror stopped', async () => {
    await mirror.close();
    const seen = mirror.requests.length;
    const server = await startServer(documentPath, { home });
    try {
      const { page, errors } = await openTabPage(browser.context, server);
      const violations = watchPolicy(page);
      const result = await rendered(page);
      assert.ok(result.nodes >= 2);
      assert.ok(result.mainFont);
      assert.equal(result.offers, 0);
      await openMindmap(page);
      await page.waitForSelector('svg.__md_mindmap g.markmap-node');
      await shot(page, '5-offline');
      assert.equal(mirror.requests.length, seen);
      assert.deepEqual(violations, []);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      await server.stop();
    }
  });
});

// The pixels of a PNG file as the page's canvas reads them: its size and the RGBA of a few points.
function pngPixels(page, file, points) {
  return page.evaluate(async ([data, at]) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let inked = 0;  // pixels unlike the one at the middle of the top edge: the diagram's lines and boxes
    const edge = (Math.floor(canvas.width / 2)) * 4;
    for (let i = 0; i < pixels.length; i += 4) {
      if (Math.abs(pixels[i] - pixels[edge]) + Math.abs(pixels[i + 1] - pixels[edge + 1]) +
        Math.abs(pixels[i + 2] - pixels[edge + 2]) > 60) inked += 1;
    }
    return {
      width: canvas.width, height: canvas.height, inked,
      at: at.map(([x, y]) => Array.from(pixels.slice((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 4)))
    };
  }, [fs.readFileSync(file).toString('base64'), points]);
}

describe('the diagram viewer', () => {
  test('a drawn diagram opens full screen and exports a PNG of the chosen size and corners', async () => {
    const work = tempDir('quelto-e2e-diagram-');
    const home = tempDir('quelto-e2e-diagram-home-');
    const documentPath = path.join(work, 'flow.md');
    fs.writeFileSync(documentPath, ['# Flow', '', '```mermaid', 'graph LR', '  Start --> Middle --> Finish', '```', ''].join('\n'));
    const mirror = await startEngineMirror();
    const restoreEnv = useMirror(mirror);
    const saved = path.join(work, 'diagram');
    const server = await startServer(documentPath, { home, env: { QUELTO_FAKE_DIALOG_SAVE_FILE: saved } });
    const browser = await launchBrowser();
    try {
      const { page, errors } = await openTabPage(browser.context, server, { theme: 'light' });
      await page.waitForSelector('#__md_engine_offer_mermaid');
      await page.click('#__md_engine_offer_mermaid button.__md_primary');
      await page.waitForSelector('.__md_mermaid svg');
      await page.click('.__md_mermaid svg');
      await page.waitForSelector('#__md_viewer svg .node');
      await shot(page, 'diagram-1-viewer');

      const exportAs = async (corners) => {
        await page.click('#__md_viewer .__md_viewer_export');
        const dialog = page.locator('#__md_dialog_diagram_export');
        await dialog.waitFor();
        const [width, height] = [dialog.locator('input[type="number"]').nth(0), dialog.locator('input[type="number"]').nth(1)];
        const ratio = Number(await width.inputValue()) / Number(await height.inputValue());
        // A side past the largest picture makes the whole picture smaller, and both fields say so.
        for (const field of [width, height]) {
          await field.fill('20000');
          await field.press('Tab');
          assert.equal(Number(await width.inputValue()), 8192);
          const tall = Number(await height.inputValue());  // the ratio read from the fields is itself rounded
          assert.ok(Math.abs(tall * ratio / 8192 - 1) < 0.01, `the proportions are kept: 8192 x ${tall}`);
        }
        await width.fill('600');
        const kept = Number(await height.inputValue());
        assert.ok(Math.abs(kept - Math.round(600 / ratio)) <= 1, `the proportions are kept: ${kept}`);
        await dialog.locator(`input[value="${corners}"]`).check();
        if (corners === 'rounded') await shot(page, 'diagram-2-export');
        fs.rmSync(`${saved}.png`, { force: true });
        await dialog.locator('button.__md_primary').click();
        await page.waitForSelector('.__md_toast_success');
        await page.evaluate(() => document.querySelectorAll('.__md_toast').forEach((toast) => toast.remove()));
        return { file: `${saved}.png`, height: kept };
      };

      const rounded = await exportAs('rounded');
      let pixels = await pngPixels(page, rounded.file, [[0, 0], [300, 1]]);
      assert.equal(pixels.width, 600);
      assert.equal(pixels.height, rounded.height);
      assert.equal(pixels.at[0][3], 0, 'a rounded corner is transparent');
      assert.deepEqual(pixels.at[1], [255, 255, 255, 255], 'the light page behind the diagram');
      assert.ok(pixels.inked > 500, `the diagram is drawn: ${pixels.inked} inked pixels`);

      const square = await exportAs('sharp');
      pixels = await pngPixels(page, square.file, [[0, 0]]);
      assert.deepEqual(pixels.at[0], [255, 255, 255, 255], 'a square corner is the background');
      assert.ok(pixels.inked > 500);
      assert.deepEqual(errors, []);
      await page.close();
    } finally {
      await browser.close();
      await server.stop();
      await mirror.close();
      restoreEnv();
      fs.rmSync(work, { recursive: true, force: true });
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
});

// The settings panel's engine list and the mind map viewer, over a profile of their own.
const filler = (count) => Array.from({ length: count }, (_, i) => `Filler paragraph ${i + 1}.\n`);
const GUIDE = [
  '# Guide', '', 'Intro paragraph.', '', '```js', '# not a heading: inside code', 'const x = 1;', '```', '',
  '$$x^2$$', '', '## Install', '', '### Linux', '', '### Windows', '', '## Use', '', '- a list item, no node', '',
  '### Open', '', ...filler(40), '#### Deep', '', 'Deep text.', '', ...filler(40), 'Setext heading', '--------------', ''
].join('\n');
const GUIDE_HEADINGS = ['Guide', 'Install', 'Linux', 'Windows', 'Use', 'Open', 'Deep', 'Setext heading'];

describe('engines in the settings panel and the mind map', () => {
  let workDir, documentPath, mirror, browser, server, restoreEnv;

  before(async () => {
    workDir = tempDir('quelto-e2e-engsec-');
    documentPath = path.join(workDir, 'guide.md');
    fs.writeFileSync(documentPath, GUIDE);
    fs.mkdirSync(artifactsDir, { recursive: true });
    mirror = await startEngineMirror({ paceMs: 100 });  // about two seconds for markmap's megabyte
    restoreEnv = useMirror(mirror);
    browser = await launchBrowser();
    server = await startServer(documentPath);
  });

  after(async () => {
    if (server) await server.stop();
    if (browser) await browser.close();
    if (mirror) await mirror.close();
    if (restoreEnv) restoreEnv();
    fs.rmSync(workDir, { recursive: true, force: true });
  });

  const dismissedList = () => {
    const file = path.join(server.home, 'roaming', 'quelto', 'config.json');
    const config = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
    return (config.ui && config.ui.engine_prompt_dismissed) || [];
  };

  async function waitFor(holds, what) {
    for (let waited = 0; waited < 10000; waited += 50) {
      if (holds()) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.fail(what);
  }

  const engineRows = (page) => page.$$eval('#__md_settings .__md_engine_row', (rows) => rows.map((row) => ({
    id: row.getAttribute('data-engine'),
    name: row.querySelector('.__md_set_label').textContent,
    state: row.querySelector('.__md_engine_state').textContent,
    actions: [...row.querySelectorAll('button')].map((button) => button.getAttribute('data-action'))
  })));

  const rowState = (page, id, text) => page.waitForFunction(([engine, wanted]) => {
    const state = document.querySelector(`.__md_engine_row[data-engine="${engine}"] .__md_engine_state`);
    return state && state.textContent === wanted;
  }, [id, text]);

  const toastShown = (page, text) => page.waitForFunction(
    (wanted) => [...document.querySelectorAll('#__md_toasts .__md_toast')].some((toast) => toast.textContent === wanted), text);

  test('settings: the six engines, a download with progress, a restored offer', async () => {
    const { page, errors } = await openTabPage(browser.context, server, { theme: 'light' });
    const violations = watchPolicy(page);
    // The formula's offer turned off from its card; the code's offer stays waiting.
    await page.waitForSelector('#__md_engine_offer_katex');
    await page.waitForSelector('#__md_engine_offer_highlight');
    await page.click('#__md_engine_offer_katex .__md_engine_buttons button:nth-child(2)');
    await waitFor(() => dismissedList().includes('katex'), 'katex never reached the dismissal list');

    await page.evaluate(() => window.__mdLoadSettingsJs().then(() => window.__mdOpenSettings()));
    await page.waitForSelector('#__md_settings .__md_engine_list[data-ready="1"]');
    const offered = ['download'];
    assert.deepEqual(await engineRows(page), [
      { id: 'highlight', name: 'Code highlighting', state: 'Not downloaded', actions: offered },
      { id: 'pele', name: 'Diagrams (Pele)', state: 'Not downloaded · Not offered: no page of this version uses it', actions: [] },
      { id: 'mermaid', name: 'Diagrams (Mermaid)', state: 'Not downloaded', actions: offered },
      { id: 'katex', name: 'Math (KaTeX)', state: 'Prompt turned off', actions: ['download', 'restore'] },
      { id: 'markmap', name: 'Mind map (markmap)', state: 'Not downloaded', actions: offered },
      { id: 'visimer', name: 'Visual diagram editor (visimer)', state: 'Not downloaded', actions: offered }
    ]);
    await page.$eval('.__md_engine_list', (list) => list.closest('section').scrollIntoView({ block: 'start' }));
    await shot(page, 'settings-1-list');

    // markmap: the bar and the file in work while its files arrive, then ready. No page waits for it.
    await page.click('.__md_engine_row[data-engine="markmap"] button[data-action="download"]');
    await page.waitForFunction(() => {
      const row = document.querySelector('.__md_engine_row[data-engine="markmap"]');
      const match = row.querySelector('.__md_engine_state').textContent.match(/^Downloading… (\d+)%$/);
      return match && Number(match[1]) > 0 && Number(match[1]) < 100 && row.querySelector('[data-action="download"]').hidden &&
        /^Downloading \S+\.js \(\d+ KB of \d+ KB\)$/.test(row.querySelector('.__md_engine_file').textContent);
    });
    assert.match(await page.$eval('.__md_engine_row[data-engine="markmap"] .__md_engine_bar > div', (fill) => fill.style.width), /^\d+%$/);
    await shot(page, 'settings-2-progress');
    await rowState(page, 'markmap', 'Ready');
    await toastShown(page, 'Mind map (markmap) is ready and will be used the next time it is needed');
    assert.deepEqual((await engineRows(page))[4].actions, ['redownload']);  // a ready engine can be fetched anew

    // highlight: the page's waiting offer takes the engine at once and colours the code.
    await page.click('.__md_engine_row[data-engine="highlight"] button[data-action="download"]');
    await toastShown(page, 'Code highlighting is ready');
    await page.waitForSelector('pre code.hljs .hljs-keyword');
    assert.equal(await page.$('#__md_engine_offer_highlight'), null);
    await rowState(page, 'highlight', 'Ready');

    // katex: its offer turned back on.
    await page.click('.__md_engine_row[data-engine="katex"] button[data-action="restore"]');
    await rowState(page, 'katex', 'Not downloaded');
    assert.deepEqual((await engineRows(page))[3].actions, ['download']);
    assert.deepEqual(dismissedList(), []);
    await page.waitForSelector('#__md_engine_offer_katex', { state: 'attached' });  // the page still has its formula
    await page.waitForTimeout(300);  // the toasts have settled
    await shot(page, 'settings-3-done');
    assert.deepEqual(violations, []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('mind map: the headings of the source, folding, keys, Ctrl+click to a heading', async () => {
    const { page, errors } = await openTabPage(browser.context, server, { theme: 'light' });
    const violations = watchPolicy(page);
    await page.waitForSelector('h1');
    const cached = await page.evaluate(() => window.__mdEngines.status('markmap').then((state) => state.cached));
    if (!cached) await page.evaluate(() => window.__mdEngines.download('markmap'));
    const nodes = 'svg.__md_mindmap g.markmap-node';
    const shownCount = (count) => page.waitForFunction(([selector, wanted]) =>
      document.querySelectorAll(selector).length === wanted, [nodes, count]);
    const open = async () => {
      await page.evaluate(() => window.__mdOpenMindmap());
      await page.waitForSelector(nodes);
    };

    await open();
    await shownCount(GUIDE_HEADINGS.length);
    const texts = await page.$$eval(nodes, (list) => list.map((node) => node.textContent.trim()));
    assert.deepEqual([...texts].sort(), [...GUIDE_HEADINGS].sort());
    await page.waitForTimeout(400);  // the drawing transition
    await shot(page, 'mindmap-1-drawn');

    // Folding from the toolbar: the root keeps its children.
    for (const [fold, count] of [['collapseAll', 4], ['expandLevel', 7], ['collapseLevel', 4], ['expandLevel', 7],
      ['expandLevel', 8], ['collapseAll', 4]]) {
      await page.click(`.__md_mindmap_toolbar button[data-fold="${fold}"]`);
      await shownCount(count);
    }
    await page.waitForTimeout(400);
    await shot(page, 'mindmap-2-collapsed');
    await page.click('.__md_mindmap_toolbar button[data-fold="expandAll"]');
    await shownCount(GUIDE_HEADINGS.length);

    // The toolbar follows its grip.
    const before = await page.locator('.__md_mindmap_toolbar').boundingBox();
    const grip = await page.locator('.__md_mindmap_grip').boundingBox();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    await page.mouse.move(grip.x + 300, grip.y + 200, { steps: 5 });
    await page.mouse.up();
    const moved = await page.locator('.__md_mindmap_toolbar').boundingBox();
    assert.ok(Math.abs(moved.x - before.x - 300 + grip.width / 2) < 4 && Math.abs(moved.y - before.y - 200 + grip.height / 2) < 4,
      JSON.stringify({ before, moved }));

    // Help: its lines, and Esc closes it before the map.
    await page.click('.__md_mindmap_help_button');
    assert.deepEqual(await page.$$eval('.__md_mindmap_help > div', (lines) => lines.map((line) => line.textContent)), [
      'Drag to move, wheel to zoom', 'Arrow keys: move between nodes', 'Ctrl + click: go to the heading in the document',
      '+ and −: zoom in and out', 'Esc: close the mind map']);
    await shot(page, 'mindmap-3-help');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.__md_mindmap_help'), null);
    assert.notEqual(await page.$('#__md_viewer'), null);

    // Arrow keys: the first one marks the root, then into the first section and down to the next.
    const current = () => page.evaluate(() => {
      const svg = document.querySelector('svg.__md_mindmap');
      const group = svg.querySelector(`g.markmap-node[data-path="${svg.getAttribute('data-current')}"]`);
      return group ? group.textContent.trim() : null;
    });
    await page.keyboard.press('ArrowRight');
    assert.equal(await current(), 'Guide');
    await page.keyboard.press('ArrowRight');
    assert.equal(await current(), 'Install');
    await page.keyboard.press('ArrowDown');
    assert.equal(await current(), 'Use');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await current(), 'Guide');
    await page.waitForSelector('svg.__md_mindmap g.markmap-highlight');
    const scale = () => page.$eval('svg.__md_mindmap > g', (g) => g.getAttribute('transform'));
    const unzoomed = await scale();
    await page.keyboard.press('+');
    await page.waitForFunction((was) => document.querySelector('svg.__md_mindmap > g').getAttribute('transform') !== was, unzoomed);

    // Ctrl+click: the map closes and the document shows that heading.
    await page.locator(nodes, { hasText: 'Deep' }).locator('foreignObject').click({ modifiers: ['Control'] });
    await page.waitForSelector('#__md_viewer', { state: 'detached' });
    await page.waitForFunction(() => {
      const deep = [...document.querySelectorAll('h4')].find((heading) => heading.textContent.includes('Deep'));
      const top = deep.getBoundingClientRect().top;
      return window.scrollY > 0 && top >= 0 && top < 200;
    });
    assert.equal(await page.evaluate(() => document.querySelector('.__md_located').textContent.trim()), 'Deep');
    await shot(page, 'mindmap-4-heading');

    // Esc closes the map.
    await open();
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_viewer', { state: 'detached' });
    assert.deepEqual(violations, []);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// What an earlier version cached from a mirror that answered 200 with its error page: the files are
// there, so the engines count as cached, but none of them loads.
const ERROR_PAGE = '<!DOCTYPE html><html><head><title>Error</title></head><body>Rate limited</body></html>\n';
const KATEX_FONTS = fs.readdirSync(path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'ui',
  'node_modules', 'katex', 'dist', 'fonts')).filter((name) => name.endsWith('.woff2'));

function damageCache(home) {
  const cache = path.join(home, 'local', 'quelto');
  const files = [...['highlight.min.js', 'github.min.css', 'github-dark.min.css'].map((name) => path.join('highlight', name)),
    'katex/katex.min.js', 'katex/katex.min.css', ...KATEX_FONTS.map((name) => path.join('katex', 'fonts', name))];
  for (const file of files) {
    fs.mkdirSync(path.dirname(path.join(cache, file)), { recursive: true });
    fs.writeFileSync(path.join(cache, file), ERROR_PAGE);
  }
}

describe('a damaged engine cache and a failed download', () => {
  let workDir, documentPath, browser;
  const CODE_AND_MATH = ['# Repair', '', '```js', 'const answer = 42;', '```', '', '$$x^2$$', ''].join('\n');

  before(async () => {
    workDir = tempDir('quelto-e2e-engfix-');
    documentPath = path.join(workDir, 'repair.md');
    fs.writeFileSync(documentPath, CODE_AND_MATH);
    fs.mkdirSync(artifactsDir, { recursive: true });
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    fs.rmSync(workDir, { recursive: true, force: true });
  });

  const offerText = (page, id) => page.$eval(`#__md_engine_offer_${id} p`, (text) => text.textContent);

  test('files that fail to load bring the offer back; its download replaces them and the page draws', async () => {
    const home = tempDir('quelto-e2e-engfix-home-');
    damageCache(home);
    const mirror = await startEngineMirror();
    const restoreEnv = useMirror(mirror);
    const server = await startServer(documentPath, { home });
    try {
      const { page, errors } = await openTabPage(browser.context, server, { theme: 'light' });
      // The highlighter's files fail to load; KaTeX's files are held to their pinned bytes, so the
      // server says at once that KaTeX is not there.
      await page.waitForSelector('#__md_engine_offer_highlight');
      assert.equal(await offerText(page, 'highlight'), "The engine's files are damaged and fail to load. Download them again.");
      await page.waitForSelector('#__md_engine_offer_katex');
      assert.equal(await offerText(page, 'katex'), 'Download the KaTeX engine (about 1.3 MB) to typeset the formulas.');
      await shot(page, 'repair-1-offers');
      await page.click('#__md_engine_offer_highlight button.__md_primary');
      await page.click('#__md_engine_offer_katex button.__md_primary');
      await page.waitForSelector('pre code.hljs .hljs-keyword');
      await page.waitForSelector('x-equation .katex-display .katex-html');
      await page.waitForFunction(() => [...document.querySelectorAll('#__md_toasts .__md_toast')]
        .some((toast) => toast.textContent === 'Typeset 1 formulas'));
      assert.ok(await page.evaluate(() => document.fonts.ready.then(() => document.fonts.check('16px KaTeX_Main'))));
      assert.ok(mirror.requests.includes('/gh/highlightjs/cdn-release@11.9.0/build/highlight.min.js'));
      await page.close();

      // Another page of the same browser takes the new files, not the copies it had kept.
      const again = await openTabPage(browser.context, server, { theme: 'light' });
      await again.page.waitForSelector('pre code.hljs .hljs-keyword');
      await again.page.waitForSelector('x-equation .katex-html');
      assert.equal(await again.page.$('.__md_engine_offer'), null);
      await shot(again.page, 'repair-2-drawn');
      assert.deepEqual(again.errors, []);
      await again.page.close();
      assert.deepEqual(errors.filter((text) => !/Unexpected token|is not defined/.test(text)), []);
    } finally {
      await server.stop();
      await mirror.close();
      restoreEnv();
      fs.rmSync(home, { recursive: true, force: true });
    }
  });

  test('a failed download says so with its reason, and the progress does not overwrite it', async () => {
    // Mirror A and the site trickle (ten bytes a second), mirror C lacks the file.
    const sources = ['/gh/highlightjs/cdn-release@11.9.0/build/highlight.min.js',
      '/ajax/libs/highlight.js/11.9.0/highlight.min.js', '/static/highlight.min.js'];
    const mirror = await startEngineMirror({ missing: [sources[1]], trickle: [sources[0], sources[2]] });
    const restoreEnv = useMirror(mirror);
    const server = await startServer(documentPath, { env: { QUELTO_SITE_URL: mirror.origin, QUELTO_MIRROR_SLOW_SECONDS: '1' } });
    try {
      const { page } = await openTabPage(browser.context, server);
      await page.waitForSelector('#__md_engine_offer_highlight');
      await page.click('#__md_engine_offer_highlight button.__md_primary');
      await page.waitForSelector('#__md_engine_offer_highlight p.__md_engine_error', { timeout: 60000 });
      await page.waitForTimeout(1500);  // several progress polls later
      const text = await offerText(page, 'highlight');
      // The reasons in the interface language; the addresses, each with what its source did, as detail.
      assert.equal(text, 'Download failed: Every download source failed for highlight.min.js: The source was too slow; HTTP 404 Not Found');
      await page.click('#__md_engine_offer_highlight .__md_engine_detail summary');
      assert.deepEqual((await page.$eval('#__md_engine_offer_highlight .__md_engine_detail div', (detail) => detail.textContent)).split('\n'),
        [`${mirror.origin}${sources[0]}: The source was too slow`, `${mirror.origin}${sources[1]}: HTTP 404 Not Found`,
          `${mirror.origin}${sources[2]}: The source was too slow`]);
      assert.equal(await page.$eval('#__md_engine_offer_highlight button.__md_primary', (button) => button.textContent), 'Retry');
      await shot(page, 'repair-3-failed');
      await page.close();
    } finally {
      await server.stop();
      await mirror.close();
      restoreEnv();
    }
  });
});
