// The split editor's component: a CodeMirror 6 view (window.__cm6, loaded first) with the Markdown
// commands and keys of quelto, the "/" snippet menu, paste of files and rich text, a find mark and a
// geometry cache that lets scroll synchronisation run without forcing a layout. Bundled into one
// script, /_editorjs/editor.js; its one global: QueltoEditor.
import { create } from './create.js';

var VERSION = '2026-09-19-req223-cm6';

function escapeHtml(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

window.QueltoEditor = { version: VERSION, create: create, escapeHtml: escapeHtml };
