// Where things lie in the split editor (F3) of a calibration start's page: the last of the given
// source lines that shows both in the editor and, as its block, in the preview once the split view
// opens, with the place of that line, of its block, and of a click that puts the caret at the line's
// end; and where the page's toasts show. All on the screen, given the window's place.
import { onScreen, sleep } from './desktop_bench.mjs';

export async function splitLineLayout(page, window, lines) {
  await page.keyboard.press('F3');
  await page.waitForSelector('#__md_split .cm-content');
  await page.frameLocator('#__md_split_frame').locator(`[data-md-line="${lines[0]}"]`).waitFor();
  await sleep(1000);
  const found = await page.evaluate((candidates) => {
    const view = window.__cm6.EditorView.findFromDOM(document.querySelector('#__md_split .cm-editor'));
    const content = view.contentDOM.getBoundingClientRect();
    const scroller = view.scrollDOM.getBoundingClientRect();
    const frame = document.querySelector('#__md_split_frame');
    const framed = frame.getBoundingClientRect();
    const shown = candidates.map((line) => {
      const at = view.state.doc.line(line);
      const start = view.coordsAtPos(at.from);
      const end = view.coordsAtPos(at.to);
      const block = frame.contentDocument.querySelector(`[data-md-line="${line}"]`)?.getBoundingClientRect();
      if (!start || !end || !block || end.bottom > scroller.bottom || framed.y + block.bottom > framed.bottom) return null;
      return { line,
        editor: { x: content.x, y: start.top, width: Math.min(content.width, scroller.right - content.x), height: end.bottom - start.top },
        end: { x: Math.min(end.right + 30, scroller.right - 10), y: (end.top + end.bottom) / 2, width: 0, height: 0 },
        preview: { x: framed.x + block.x, y: framed.y + block.y, width: block.width, height: block.height } };
    }).filter(Boolean);
    return shown.at(-1);
  }, lines);
  if (!found) throw new Error('no line shows in both the editor and the preview');
  return { line: found.line, editor: onScreen(window, found.editor), end: onScreen(window, found.end),
    preview: onScreen(window, found.preview) };
}

// The place of a toast of the page, shown and taken away again.
export async function toastPlace(page, window) {
  const box = await page.evaluate(() => {
    const shown = window.__mdToast('Saved', 'success', 60000);
    const r = document.querySelector('#__md_toasts .__md_toast').getBoundingClientRect();
    shown.close();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  return onScreen(window, box);
}
