// The settings panel in headless Chromium: it opens with every section, changes theme, font size,
// line breaks and language; the page changes in place, config.json keeps the change, and a second
// tab follows through "re-render" and the language event. Screenshots in light and dark land among
// the artifacts, with the colour-scheme centre and the CSS variable card.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, openTabPage } from './harness.mjs';

const fixture = documentFixture('notes.md', '# Notes\n\nline one\nline two\n\n```js\nconst x = 1;\n```\n');

const shot = (page, name) => page.screenshot({ path: path.join(artifactsDir, `settings-panel-${name}.png`) });

function storedConfig() {
  const file = path.join(fixture.server.home, 'roaming', 'quelto', 'config.json');
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
}

// Waits for config.json to satisfy `holds`, with a generous deadline.
async function configHolds(holds) {
  for (let waited = 0; waited < 10000; waited += 50) {
    const config = storedConfig();
    if (holds(config)) return config;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail('config.json never held the change: ' + JSON.stringify(storedConfig()));
}

async function openPage(tab) {
  const { page, errors } = await openTabPage(fixture.browser.context, fixture.server, { theme: 'light', tab });
  await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
  return { page, errors };
}

async function openSettings(page) {
  await page.evaluate(() => window.__mdLoadSettingsJs().then(() => window.__mdOpenSettings()));
  await page.waitForSelector('#__md_settings[data-ready="1"]');
}

describe('settings panel', () => {
  test('changes apply in place, persist, and reach the other tab', async () => {
    const { server } = fixture;
    const { page, errors } = await openPage(server.tab);
    const other = await openPage((await server.command(`tab ${fixture.documentPath}`)).tab);
    await other.page.evaluate(() => { window.__sameDocument = true; });

    await openSettings(page);
    const sections = await page.$$eval('#__md_settings .__md_set_section_title', (nodes) => nodes.map((n) => n.textContent));
    assert.deepEqual(sections, ['Appearance', 'Language', 'Typography', 'Edit', 'Features', 'System integration',
      'Window icon', 'Rendering engines', 'Extensions', 'Keyboard shortcuts']);
    await page.waitForTimeout(300);  // the dialog has settled
    await shot(page, 'light');

    // Theme: shown at once and reported to the window, which keeps it.
    await page.selectOption('#__md_settings select[name="theme"]', 'dark');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.ok((await page.evaluate(() => window.__ipcMessages)).includes('theme:dark'));

    // Font size: two steps of 10 %, shown at once, saved with the UI settings.
    await page.click('#__md_settings [data-step="fs+"]');
    await page.click('#__md_settings [data-step="fs+"]');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).fontSize), '19.2px');
    await configHolds((config) => config.ui && config.ui.zoom_fs === 1.2);
    await shot(page, 'dark');

    // Line breaks: the other tab renders again in place (no reload) without the break.
    assert.match(await other.page.innerHTML('p:nth-of-type(1)'), /<br/);
    await page.uncheck('#__md_settings input[name="hard_soft_breaks"]');
    await other.page.waitForFunction(() => !/<br/.test(document.querySelector('p').innerHTML));
    assert.equal(await other.page.evaluate(() => window.__sameDocument), true);
    const config = await configHolds((stored) => stored.hard_soft_breaks === false);
    assert.equal(config.hard_soft_breaks_set, false);

    // Language: every page reloads in French, and config.json names it.
    await page.selectOption('#__md_settings select[name="language"]', 'fr');
    await other.page.waitForFunction(() => window.__lang === 'fr');
    await page.waitForFunction(() => window.__lang === 'fr');
    assert.equal((await configHolds((stored) => stored.language === 'fr')).language, 'fr');

    assert.deepEqual(errors, []);
    assert.deepEqual(other.errors, []);
    await other.page.close();
    await page.close();
  });

  test('controls of settings never stored show what the program does without them', async () => {
    const { page, errors } = await openPage(fixture.server.tab);
    assert.equal(storedConfig().ui?.esc_close_doc ?? null, null);
    await openSettings(page);
    // Esc closes the document and a version is kept every 180 s unless the user said otherwise.
    assert.equal(await page.isChecked('#__md_settings input[name="esc_close_doc"]'), true);
    assert.equal(await page.inputValue('#__md_settings input[name="history_interval_secs"]'), '3');
    assert.equal(await page.isChecked('#__md_settings input[name="tabs_clear_session_on_close"]'), false);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the external editor is chosen among the known ones or given as a command, and the choice is kept', async () => {
    const { page, errors } = await openPage(fixture.server.tab);
    await openSettings(page);
    const chooser = '#__md_settings select[name="editor"]';
    const command = '#__md_settings input[name="editor_command"]';
    await page.waitForSelector(chooser);
    assert.equal(await page.inputValue(chooser), '');  // nothing chosen: found automatically
    assert.equal(await page.isVisible(command), false);
    const values = await page.$$eval(`${chooser} option`, (nodes) => nodes.map((node) => node.value));
    assert.deepEqual(values.slice(0, 6), ['', 'subl', 'code', 'notepad++', 'emeditor', 'notepad']);

    await page.selectOption(chooser, 'code');
    await configHolds((config) => config.editor === 'code');
    await page.selectOption(chooser, { index: values.length - 1 });
    await page.fill(command, '  gedit +{line} "{file}" ');
    await page.press(command, 'Enter');
    await page.locator(command).blur();
    await configHolds((config) => config.editor === 'gedit +{line} "{file}"');

    // The panel opened again shows the command it keeps.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#__md_settings', { state: 'detached' });
    await openSettings(page);
    await page.waitForSelector(chooser);
    assert.equal(await page.isVisible(command), true);
    assert.equal(await page.inputValue(command), 'gedit +{line} "{file}"');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('keys pressed while the page is built again reach the page once it stands, never the browser', async () => {
    const { page, errors } = await openPage(fixture.server.tab);
    // The rebuild's slow part: the page's strings come late, as from a server busy with the change.
    let release;
    const late = new Promise((resolve) => { release = resolve; });
    await page.route(/\/_page\/strings/, async (route) => { await late; await route.continue(); });
    await page.reload({ waitUntil: 'commit' });
    await page.waitForFunction(() => document.head !== null && document.scripts.length > 0);
    await page.keyboard.press('F3');
    release();
    await page.waitForSelector('#__md_split .cm-content', { timeout: 30000 });
    await page.unroute(/\/_page\/strings/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a toast answering a control of the panel shows above the panel', async () => {
    const { page, errors } = await openPage(fixture.server.tab);
    await openSettings(page);
    await page.click('#__md_settings button[data-i18n="settingsPanel.customCssOpen"]');
    const toast = page.locator('.__md_toast').last();
    await toast.waitFor();
    const onTop = await toast.evaluate((node) => {
      const box = node.getBoundingClientRect();
      return node.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
    });
    assert.equal(onTop, true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the colour-scheme centre and the CSS variable card', async () => {
    const { page, errors } = await openPage(fixture.server.tab);
    await page.evaluate(() => window.__mdLoadSettingsJs());

    await page.evaluate(() => window.__mdOpenSchemeCenter());
    await page.click('#__md_dialog_schemes [data-scheme="nord"]');
    assert.equal(await page.getAttribute('html', 'data-color-scheme'), 'nord');
    await configHolds((config) => config.ui && config.ui.color_scheme === 'nord');
    await page.click('#__md_dialog_schemes .__md_scheme_add');
    await page.waitForSelector('#__md_dialog_schemes .__md_scheme_editor input[type="color"]');
    const custom = await page.getAttribute('html', 'data-color-scheme');
    assert.match(custom, /^custom:/);
    const schemes = await configHolds((config) => config.ui && JSON.parse(config.ui.custom_schemes || '[]').length === 1);
    assert.equal(JSON.parse(schemes.ui.custom_schemes)[0].vars['--md-bg'], '#2e3440', 'copied from the scheme in use');
    await shot(page, 'schemes');

    await page.evaluate(() => window.__mdOpenCssVarsCard());
    await page.waitForSelector('#__md_dialog_cssvars .__md_vars_row');
    const names = await page.$$eval('#__md_dialog_cssvars .__md_vars_name', (nodes) => nodes.map((n) => n.textContent));
    assert.equal(names.length, 18);
    assert.equal(names[0], '--md-bg');
    assert.ok(names.includes('--toc-active-bg'));
    await shot(page, 'css-vars');

    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the default shortcut preset puts every listed binding back', async () => {
    const { page, errors } = await openPage(fixture.server.tab);
    await page.evaluate(() => {
      localStorage.setItem('quelto-shortcuts', JSON.stringify({ reload: 'Ctrl+Shift+R', liveEdit: 'Alt+L', other: 'Alt+O' }));
      return window.__mdUiPersist({ shortcut_reload: 'Ctrl+Shift+R', shortcut_live_edit: 'Alt+L' });
    });
    await openSettings(page);
    const keys = (action) => page.textContent(`#__md_settings [data-action="${action}"]`);
    assert.equal(await keys('liveEdit'), 'Alt+L');
    const preset = '#__md_settings [data-preset="default"]';
    assert.equal(await page.getAttribute(preset, 'aria-pressed'), 'false');

    await page.click(preset);
    await page.waitForFunction((node) => document.querySelector(node).getAttribute('aria-pressed') === 'true', preset);
    assert.equal(await keys('liveEdit'), 'F2');
    const config = await configHolds((stored) => stored.ui && stored.ui.shortcut_preset === 'default');
    // Cleared bindings: absent, or null for the ones config.json always writes.
    assert.equal(config.ui.shortcut_reload ?? null, null);
    assert.equal(config.ui.shortcut_live_edit ?? null, null);
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('quelto-shortcut-preset'),
      JSON.parse(localStorage.getItem('quelto-shortcuts')), window.__mdUi.binding('reload')]),
    ['default', { other: 'Alt+O' }, '']);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
