// Extensions in headless Chromium: the sample installs from the settings panel, its toolbar button
// appears after a reload, the calendar opens and "today's entry" writes the dated file from its
// template inside the declared folder and asks the window to open it for editing. An extension whose
// entry answers 404 is reported, and the next one still loads.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage } from './harness.mjs';

const fixture = documentFixture('doc.md', '# Doc\n\nbody\n');

const shot = (page, name) => page.screenshot({ path: path.join(artifactsDir, `extensions-${name}.png`) });

async function openPage() {
  const { page, errors } = await openTabPage(fixture.browser.context, fixture.server, { theme: 'light' });
  await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
  return { page, errors };
}

async function until(check, what) {
  for (let waited = 0; waited < 15000; waited += 50) {
    const value = check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail('never happened: ' + what);
}

function pluginsDir() { return path.join(fixture.server.home, 'roaming', 'quelto', 'plugins'); }

function writeExtension(id, files) {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.join(pluginsDir(), id), { recursive: true });
    fs.writeFileSync(path.join(pluginsDir(), id, name), text);
  }
}

function lastError(id) {
  const file = path.join(fixture.server.home, 'roaming', 'quelto', 'plugins-state.json');
  if (!fs.existsSync(file)) return '';
  const entry = JSON.parse(fs.readFileSync(file, 'utf8')).plugins[id];
  return entry ? entry.last_error : '';
}

describe('extensions', () => {
  test('the sample installs from the settings panel and writes today\'s entry', async () => {
    const { page, errors } = await openPage();
    await page.evaluate(() => window.__mdLoadSettingsJs().then(() => window.__mdOpenSettings()));
    await page.waitForSelector('#__md_set_extensions .__md_ext_list[data-ready="1"]');
    await page.locator('#__md_set_extensions button', { hasText: 'Create sample extension' }).click();
    await page.waitForSelector('.__md_ext_row[data-ext="diary"]');
    await shot(page, 'settings');

    await page.reload();
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    const button = page.locator('.__md_tb_ext[data-ext="diary"]');
    await button.waitFor();
    assert.equal(await button.getAttribute('title'), 'Diary calendar');
    await button.click();
    await page.waitForSelector('#md-diary-panel .md-diary-day');
    const today = await page.evaluate(() => {
      const now = new Date();
      const pad = (n) => (n < 10 ? '0' : '') + n;
      return now.getFullYear() + '-' + pad(now.getMonth() + 1) + '-' + pad(now.getDate());
    });
    assert.equal(await page.locator('#md-diary-panel .md-diary-today').getAttribute('data-date'), today);
    await shot(page, 'calendar');

    await page.locator('#md-diary-panel .md-diary-today-button').click();
    const entry = path.join(fs.realpathSync(fixture.server.home), 'Documents', 'Diary', today + '.md');
    await until(() => fs.existsSync(entry), entry);
    assert.equal(fs.readFileSync(entry, 'utf8'), `# ${today}\n\n`);
    await page.waitForFunction((message) => window.__ipcMessages.includes(message), 'open-new-at:2:' + entry);
    await page.waitForSelector(`#md-diary-panel .md-diary-has[data-date="${today}"]`);

    await page.keyboard.press('Escape');
    assert.ok(await page.locator('#md-diary-panel').isVisible(), 'Escape does not close the calendar');
    await page.locator('#md-diary-panel .md-diary-close').click();
    assert.ok(!(await page.locator('#md-diary-panel').isVisible()));
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('an extension whose entry is missing is reported and the next one still loads', async () => {
    writeExtension('a-broken', { 'plugin.json': JSON.stringify({ id: 'a-broken', entry: 'missing.js' }) });
    writeExtension('b-fine', {
      'plugin.json': JSON.stringify({ id: 'b-fine' }),
      'main.js': "quelto.onReady(function () { document.documentElement.setAttribute('data-b-fine', quelto.id); });"
    });
    writeExtension('c-throws', { 'plugin.json': JSON.stringify({ id: 'c-throws' }), 'main.js': "throw new Error('top');" });
    const { page } = await openPage();
    await page.waitForSelector('html[data-b-fine="b-fine"]');
    await until(() => lastError('a-broken').includes('入口加载失败: HTTP 404'), 'the missing entry reported');
    await until(() => lastError('c-throws').includes('top'), 'the thrown error reported');
    await page.waitForSelector('#__md_toasts :text("[ext] a-broken: 入口加载失败: HTTP 404")');
    await page.close();
  });
});
