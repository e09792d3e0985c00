// The exports as a user meets them: a table as CSV, and the standalone HTML export through the Save
// As dialog (the fake platform's scripted answer), then opened from disk in a second browser, with the
// network off and with the website's engines served.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, launchBrowser, openTabPage, startServer, tempDir } from './harness.mjs';
import { startEngineMirror } from './engine_mirror.mjs';
import { waitFor } from './app_harness.mjs';
import { EXPORT_DOCUMENT, writeExportImages } from './export_document.mjs';

// Answered by the fake Save As dialog: a name typed without its extension.
const target = path.join(tempDir('quelto-e2e-export-'), 'exported');
process.env.QUELTO_FAKE_DIALOG_SAVE_FILE = target;
const fixture = documentFixture('notes.md', EXPORT_DOCUMENT);

describe('HTML export', { concurrency: 1 }, () => {
  test('a table exported as CSV keeps the line break inside its cell', async () => {
    const { server, browser } = fixture;
    const { page, errors } = await openTabPage(browser.context, server);
    await page.locator('table').hover();
    await page.click('#__md_table_open');
    await page.click('#__md_viewer button:text-is("Export as CSV")');
    await page.waitForSelector('.__md_toast_success');
    const written = fs.readFileSync(`${target}.csv`);
    assert.equal(written.toString('utf8'), '\ufeffname,value\r\nalpha,1\r\n"line\nbreak",2');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the exported file opens offline with its images, theme and colour scheme, and asks for nothing', async () => {
    const { server, browser, workDir } = fixture;
    writeExportImages(workDir);

    const { page, errors } = await openTabPage(browser.context, server, { theme: 'dark' });
    await page.waitForSelector('table');
    await page.evaluate(() => {
      localStorage.setItem('quelto-color-scheme', 'nord');
      window.__mdExportHtml();
    });
    const written = `${target}.html`;
    await waitFor(() => fs.existsSync(written) && fs.statSync(written).size > 0, { what: 'the exported file' });
    await page.waitForSelector('.__md_toast_success');
    assert.deepEqual(errors, []);
    await page.close();
    const asked = fs.readFileSync(path.join(server.home, 'journal.jsonl'), 'utf8').trim().split('\n').map((line) => JSON.parse(line))
      .filter((entry) => entry.service === 'dialog' && entry.call === 'save_file' && entry.file_name.endsWith('.html'));
    assert.equal(asked.length, 1);
    assert.equal(asked[0].file_name, 'notes.html');
    assert.equal(asked[0].folder, workDir);

    const reader = await launchBrowser();
    try {
      await reader.context.setOffline(true);
      const requests = [];
      reader.context.on('request', (request) => requests.push(request.url()));
      const opened = await reader.context.newPage();
      const pageErrors = [];
      opened.on('pageerror', (error) => pageErrors.push(error.message));
      await opened.goto('file://' + written);
      await opened.waitForFunction(() => [...document.images].every((image) => image.complete));
      const shown = await opened.evaluate(() => ({
        images: [...document.images].map((image) => ({ data: image.src.startsWith('data:image/png;base64,'), width: image.naturalWidth })),
        theme: document.documentElement.getAttribute('data-theme'),
        scheme: document.documentElement.getAttribute('data-color-scheme'),
        exported: window.__mdExportStatic === true,
        title: document.title,
        footer: document.querySelector('footer')?.textContent,
        text: document.body.innerText
      }));
      assert.deepEqual(shown.images, [{ data: true, width: 2 }, { data: true, width: 2 }, { data: true, width: 2 }]);
      assert.equal(shown.theme, 'dark');
      assert.equal(shown.scheme, 'nord');
      assert.ok(shown.exported);
      assert.equal(shown.title, 'Exported notes');
      assert.match(shown.footer, /quelto/);
      assert.match(shown.text, /Words that stay searchable[\s\S]*alpha[\s\S]*plain code block/);
      assert.deepEqual(requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:')), []);
      assert.deepEqual(pageErrors, []);
    } finally {
      await reader.close();
    }
  });
});

// Exported with the website's engines linked: opened in a plain browser while a stand-in of the site
// serves them, the page draws its diagram, typesets its formula and colours its code.
describe('HTML export with the website online', () => {
  test('the exported page draws with the engines the website serves', async () => {
    const work = tempDir('quelto-e2e-export-online-');
    const documentPath = path.join(work, 'engines.md');
    fs.writeFileSync(documentPath, ['# Engines', '', '```mermaid', 'graph TD', '  Start --> Finish', '```', '',
      '$$\\frac{1}{3}$$', '', '```js', 'const answer = 42;', '```', ''].join('\n'));
    const site = await startEngineMirror();
    const saved = path.join(work, 'online');
    const server = await startServer(documentPath, { env: { QUELTO_SITE_URL: site.origin, QUELTO_FAKE_DIALOG_SAVE_FILE: saved } });
    const browser = await launchBrowser();
    try {
      const { page } = await openTabPage(browser.context, server);
      await page.waitForSelector('h1');
      await page.evaluate(() => window.__mdExportHtml());
      await waitFor(() => fs.existsSync(`${saved}.html`) && fs.statSync(`${saved}.html`).size > 0, { what: 'the exported file' });
      await page.close();

      const opened = await browser.context.newPage();
      const pageErrors = [];
      opened.on('pageerror', (error) => pageErrors.push(error.message));
      await opened.goto('file://' + saved + '.html');
      await opened.waitForSelector('.__md_mermaid svg');
      await opened.waitForSelector('x-equation .katex-html');
      await opened.waitForSelector('pre code.hljs .hljs-keyword');
      const drawn = await opened.evaluate(() => ({
        diagrams: document.querySelectorAll('.__md_mermaid svg').length,
        formulas: document.querySelectorAll('x-equation .katex').length,
        highlighted: document.querySelectorAll('pre code.hljs').length,
        title: document.title
      }));
      assert.deepEqual(drawn, { diagrams: 1, formulas: 1, highlighted: 1, title: 'Engines' });
      assert.ok(site.requests.includes('/static/mermaid.min.js'));
      await opened.screenshot({ path: path.join(artifactsDir, 'export-online.png') });
      assert.deepEqual(pageErrors, []);
    } finally {
      await browser.close();
      await server.stop();
      await site.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});
