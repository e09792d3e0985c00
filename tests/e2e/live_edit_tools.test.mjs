// The tools of in-place editing (F2) as a user meets them: the open block's context menu with its
// submenus, a new paragraph started in the gap between two blocks, a table column widened with the
// wheel, the toolbar's link icon, and a diagram drawn live under its source.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, documentFixture, PAGE_DEADLINE, openTabPage } from './harness.mjs';
import { startEngineMirror, useMirror } from './engine_mirror.mjs';
import { waitFor } from './app_harness.mjs';

const DOCUMENT = [
  '# Tools', '',
  'The first paragraph tells of birds.', '',
  'The second paragraph tells of trees.', '',
  '| Name | Count |', '| --- | --- |', '| crow | 3 |', '',
  '```mermaid', 'graph TD', '  Start --> Finish', '```', '',
  'The last paragraph.', ''
].join('\n');

// The server reads the engine mirrors' addresses when it starts: the mirror comes first.
const mirror = await startEngineMirror();
const restoreEnv = useMirror(mirror);
const fixture = documentFixture('tools.md', DOCUMENT);
after(async () => {
  await mirror.close();
  restoreEnv();
});

const onDisk = () => fs.readFileSync(fixture.documentPath, 'utf8');
const until = (check, what) => waitFor(check, { what, timeout: PAGE_DEADLINE });
const shot = (page, name) => page.screenshot({ path: path.join(artifactsDir, `live-tools-${name}.png`) });
const block = (page, text) => page.locator('body > [data-md-line]', { hasText: text });
const openText = (page) => page.evaluate(() => {
  const editor = window.__mdLiveBlockEditor();
  return editor ? editor.getValue() : null;
});
// A right click on the open block's text at the caret (the selection's start), where a user would click.
async function menuAtCaret(page) {
  const at = await page.evaluate(() => {
    const view = window.__mdLiveCommands.view();
    const box = view.coordsAtPos(view.state.selection.main.from);
    return { x: box.left + 1, y: (box.top + box.bottom) / 2 };
  });
  await page.mouse.click(at.x, at.y, { button: 'right' });
  await page.locator('#__md_menu').waitFor();
}

describe('in-place editing tools', { concurrency: 1 }, () => {
  let page;
  before(async () => {
    ({ page } = await openTabPage(fixture.browser.context, fixture.server));
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: fixture.server.origin });
    // The diagram engine is offered at the first diagram; taken here, it draws the document's diagram.
    await page.click('#__md_engine_offer_mermaid button.__md_primary');
    await page.waitForSelector('.__md_mermaid svg');
    await page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: PAGE_DEADLINE });
    await page.keyboard.press('F2');
    await page.waitForFunction(() => document.documentElement.classList.contains('__md_live_on'), null, { timeout: PAGE_DEADLINE });
  });
  after(async () => {
    if (page) await page.close();
  });

  test('the toolbar draws its link button as an icon', async () => {
    const icon = await page.locator('#__md_le_toolbar button[title="Link"] svg').boundingBox();
    assert.ok(icon && icon.width > 8 && icon.height > 8, JSON.stringify(icon));
    const bar = await page.locator('#__md_le_toolbar').boundingBox();
    await page.screenshot({ path: path.join(artifactsDir, 'live-tools-toolbar.png'), clip: bar });
  });

  test('the context menu of the open block formats, inserts and pastes through its submenus', async () => {
    await block(page, 'first paragraph').click();
    await page.waitForSelector('.__md_le_block .cm-content');
    await page.evaluate(() => window.__mdLiveBlockEditor().setSelectionRange(29, 34));  // "birds"
    await menuAtCaret(page);
    await page.getByRole('menuitem', { name: 'Format' }).hover();
    await page.locator('#__md_menu_1').waitFor();
    await shot(page, 'menu');
    await page.locator('#__md_menu_1').getByRole('menuitem', { name: 'Bold' }).click();
    assert.equal(await openText(page), 'The first paragraph tells of **birds**.');
    // Copy As gives the selected Markdown as the page renders it.
    await page.evaluate(() => window.__mdLiveBlockEditor().setSelectionRange(0, 39));
    await menuAtCaret(page);
    await page.getByRole('menuitem', { name: 'Copy As' }).hover();
    await page.getByRole('menuitem', { name: 'Copy as HTML Source' }).click();
    await until(async () => /tells of <strong>birds<\/strong>\./.test(await page.evaluate(() => navigator.clipboard.readText())), 'the HTML copied');
    await menuAtCaret(page);
    await page.getByRole('menuitem', { name: 'Keyboard shortcuts' }).click();
    assert.match(await page.locator('#__md_dialog_live_keys').innerText(), /Bold\s+Ctrl\+B/);
    await shot(page, 'keys');
    await page.keyboard.press('Escape');

    await page.keyboard.press('End');
    await menuAtCaret(page);
    await page.locator('#__md_menu > button', { hasText: /^Insert$/ }).hover();
    await page.locator('#__md_menu_1').getByRole('menuitem', { name: 'Callout' }).hover();
    await page.locator('#__md_menu_2').getByRole('menuitem', { name: 'Warning' }).click();
    await page.evaluate(() => navigator.clipboard.writeText('Mind the nest.'));
    await menuAtCaret(page);
    await page.getByRole('menuitem', { name: 'Paste as Plain Text' }).click();
    await until(async () => (await openText(page)).endsWith('Mind the nest.'), 'the pasted text');
    assert.equal(await openText(page), 'The first paragraph tells of **birds**.\n\n> [!WARNING]\n> Mind the nest.');

    await page.keyboard.press('Escape');
    await until(() => onDisk().includes('**birds**.\n\n> [!WARNING]\n> Mind the nest.\n\nThe second'), 'the edits on disk');
  });

  test('a click in the gap between two blocks starts a paragraph there', async () => {
    const above = await block(page, 'second paragraph').boundingBox();
    const below = await block(page, 'Name').boundingBox();
    await page.mouse.move(above.x + 100, (above.y + above.height + below.y) / 2);
    const hint = page.locator('#__md_le_gap');
    await hint.waitFor();
    assert.equal(await hint.innerText(), 'Click to insert a paragraph here');
    await shot(page, 'gap');
    await hint.click();
    await page.waitForSelector('.__md_le_block .cm-content');
    assert.equal(await openText(page), '');
    await page.keyboard.type('A paragraph in between.');
    await page.keyboard.press('Escape');
    await until(() => onDisk().includes('tells of trees.\n\nA paragraph in between.\n\n| Name'), 'the new paragraph on disk');
    const order = () => page.evaluate(() => Array.from(document.querySelectorAll('body > p'), (p) => p.textContent).join('|'));
    await until(async () => (await order()).includes('trees.|A paragraph in between.|The last'), 'the paragraph rendered in place');
  });

  test('the wheel widens a column and its grip moves it; the widths stay in the delimiter row', async () => {
    await page.locator('body > table td', { hasText: 'crow' }).click();
    await page.waitForSelector('.__md_le_block table');
    const header = page.locator('.__md_le_block th', { hasText: 'Name' });
    await header.click({ button: 'right' });
    await page.getByRole('menuitemradio', { name: 'Column width with the mouse wheel' }).click();
    await header.hover();
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await until(() => page.locator('#__md_toasts', { hasText: 'Column width: 63%' }).count(), 'the width shown');
    await shot(page, 'table-width');
    // The column's grip, dragged onto the first column, moves it there with its width.
    const grip = await page.locator('.__md_le_grip_col').nth(1).boundingBox();
    const first = await header.boundingBox();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    await page.mouse.move(first.x + 10, first.y + 10, { steps: 4 });
    await page.mouse.up();
    await block(page, 'Tools').click();
    // The table was not padded and is not padded now.
    await until(() => onDisk().includes('| Count | Name |\n| --- | ----- |\n| 3 | crow |\n'), 'the widths on disk');
    await until(async () => (await page.locator('body > table col').first().getAttribute('style')) === 'width:37.500%', 'the rendered widths');
    await page.keyboard.press('Escape');
  });

  test('a diagram opens as its source with its picture drawn live below it', async () => {
    await page.locator('.__md_mermaid').click();
    await page.waitForSelector('.__md_le_block .__md_le_diagram svg');
    assert.equal(await openText(page), '```mermaid\ngraph TD\n  Start --> Finish\n```');
    await page.evaluate(() => {
      const editor = window.__mdLiveBlockEditor();
      const at = editor.getValue().indexOf('Finish');
      editor.setSelectionRange(at, at + 'Finish'.length);
    });
    await page.keyboard.type('Landing');
    await until(async () => /Landing/.test(await page.locator('.__md_le_diagram svg').textContent()), 'the diagram drawn again');
    await shot(page, 'diagram');
    await page.keyboard.press('Escape');
    await until(() => onDisk().includes('Start --> Landing'), 'the diagram on disk');
  });
});
