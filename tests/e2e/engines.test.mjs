// The engines as a user meets them: a document with a diagram, a formula, code and headings offers
// each engine once, downloads it from a loopback mirror with visible progress, then draws the
// diagram, typesets the formula with KaTeX's fonts, colours the code and shows the mind map. A
// second start over the same per-user folders draws everything with the mirror gone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, launchBrowser, openTabPage, startServer, tempDir } from './harness.mjs';
import { startEngineMirror } from './engine_mirror.mjs';

const DOCUMENT = [
  '# Engines', '', '## Diagram', '', '```mermaid', 'graph TD', '  Start --> Finish', '```', '',
  '## Formula', '', '$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$', '', '## Code', '', '```js',
  'const answer = 42; // the answer', 'function ask() { return answer; }', '```', ''
].join('\n');

const shot = (page, name) => page.screenshot({ path: path.join(artifactsDir, `engines-${name}.png`) });

describe('engines on demand', () => {
  let workDir, home, documentPath, mirror, browser;
  const savedEnv = {};

  before(async () => {
    workDir = tempDir('quelto-e2e-engines-');
    home = tempDir('quelto-e2e-engines-home-');
    documentPath = path.join(workDir, 'engines.md');
    fs.writeFileSync(documentPath, DOCUMENT);
    fs.mkdirSync(artifactsDir, { recursive: true });
    // Mirror A lacks the mermaid file: the download falls back to mirror C.
    mirror = await startEngineMirror({ paceMs: 40, missing: ['/npm/mermaid@11.12.0/dist/mermaid.min.js'] });
    for (const name of ['QUELTO_MIRROR_A_URL', 'QUELTO_MIRROR_B_URL', 'QUELTO_MIRROR_C_URL', 'QUELTO_SITE_URL']) {
      savedEnv[name] = process.env[name];
      process.env[name] = mirror.origin;
    }
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    if (mirror) await mirror.close();
    for (const [name, value] of Object.entries(savedEnv)) {
      if (value === undefined) delete process.env[name]; else process.env[name] = value;
    }
    fs.rmSync(workDir, { recursive: true, force: true });
    fs.rmSync(home, { recursive: true, force: true });
  });

  // Chromium reports policy violations on the console; none may occur.
  function watchPolicy(page) {
    const violations = [];
    page.on('console', (message) => {
      if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
    });
    return violations;
  }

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
