// Paste: files go to the document's folder through the asset route and come back as links, rich
// text comes in as Markdown; anything else is the library's own plain-text paste.
import { dispatchTyped } from './typing.js';

var MAX_UPLOAD = 50 * 1024 * 1024;

function insertAtCursors(view, text) {
  dispatchTyped(view, Object.assign(view.state.replaceSelection(text), { userEvent: 'input.paste' }));
}

function uploadFile(view, file, i18n) {
  if (file.size > MAX_UPLOAD) {
    window.alert(i18n('editMode.assetSaveFailed') + ': >50MB');
    return Promise.resolve();
  }
  return fetch('/_edit/asset', {
    method: 'POST',
    headers: {
      'Content-Type': 'application/octet-stream',
      'x-filename': encodeURIComponent(file.name || ''),
      'x-filetype': file.type || ''
    },
    body: file
  }).then(function (response) {
    return response.text().then(function (text) {
      var answer = null;
      try { answer = JSON.parse(text); } catch (e) { answer = null; }
      if (!response.ok || !answer || answer.ok !== true) throw new Error((answer && answer.error) || 'HTTP ' + response.status);
      if (!answer.relative) throw new Error('no relative');
      var display = answer.display || file.name || 'pasted';
      var image = typeof answer.isImage === 'boolean' ? answer.isImage : /^image\//.test(file.type || '');
      insertAtCursors(view, image ? '![' + (answer.alt || display) + '](' + answer.relative + ')' : '[' + display + '](' + answer.relative + ')');
    });
  }).catch(function (error) {
    window.alert(i18n('editMode.assetSaveFailed') + (error && error.message ? ': ' + error.message : ''));
  });
}

// The paste handler of a view; i18n(key) gives a message's text.
export function pasteHandler(i18n) {
  return function (event, view) {
    var data = event.clipboardData;
    if (!data) return false;
    var files = Array.prototype.slice.call(data.files || []);
    if (files.length) {
      event.preventDefault();
      // One after another, so the links keep the clipboard's order.
      files.reduce(function (done, file) {
        return done.then(function () { return uploadFile(view, file, i18n); });
      }, Promise.resolve());
      return true;
    }
    var html = data.getData('text/html');
    var convert = window.__mdHtmlToMarkdown;
    var prefersPlain = window.__mdPastePrefersPlain;
    if (!html || typeof convert !== 'function') return false;
    if (typeof prefersPlain === 'function' && prefersPlain(data.getData('text/plain'))) return false;
    var markdown = String(convert(html) || '').trim();
    if (!markdown) return false;
    event.preventDefault();
    insertAtCursors(view, markdown);
    return true;
  };
}
