// New documents: the creation route and the reading view's dialog for a document beside the current
// one, opened for editing.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var t = ui.t;
  var el = ui.el;
  var attr = ui.attr;
  var post = ui.post;
  var dialog = ui.dialog;

  var CREATE_ERRORS = { 400: 'newFile.invalid', 404: 'newFile.dirMissing', 409: 'newFile.exists' };

  // Creates an empty Markdown document (or, with kind 'dir', a folder) in dir; resolves to its path or
  // rejects with a shown text.
  function createMarkdownFile(dir, name, kind) {
    return fetch('/_fscreate', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ dir: dir, name: name, kind: kind || 'file' })
    }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (answer) {
        if (response.ok && answer.path) return answer.path;
        var key = CREATE_ERRORS[response.status] || 'newFile.createFailed';
        throw new Error(t(key, { dir: dir, msg: answer.error || String(response.status) }));
      });
    }, function (failure) {
      throw new Error(t('newFile.createFailed', { msg: String((failure && failure.message) || failure) }));
    });
  }

  function folderOf(path) {
    var cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut >= 0 ? path.slice(0, Math.max(cut, 1)) : '';  // a document in "/" keeps its root
  }

  function newFileDialog() {
    var dir = folderOf(window.__mdDocPath || '');
    var body = el('div', '__md_dialog_body');
    var input = attr(el('input', '__md_input'), 'placeholder', 'newFile.placeholder');
    input.type = 'text';
    input.spellcheck = false;
    var hint = el('div', '__md_dialog_hint', t('newFile.dirHint', { dir: dir }));
    var error = el('div', '__md_dialog_error');
    error.setAttribute('role', 'alert');
    body.appendChild(input);
    body.appendChild(hint);
    body.appendChild(error);
    var busy = false;
    function create() {
      var name = input.value.trim();
      if (!name || busy) { input.focus(); return false; }
      busy = true;
      error.textContent = '';
      createMarkdownFile(dir, name).then(function (path) {
        shown.close();
        post('open-new:' + path);
      }, function (failure) {
        error.textContent = failure.message;
      }).then(function () { busy = false; });
      return false;
    }
    var shown = dialog({
      name: 'newfile', titleKey: 'newFile.title', body: body,
      buttons: [{ key: 'common.cancel' }, { key: 'newFile.create', primary: true, run: create }]
    });
    input.addEventListener('keydown', function (event) { if (event.key === 'Enter') create(); });
    return shown;
  }

  ui.createMarkdownFile = createMarkdownFile;
  window.__mdOpenNewFileDialog = newFileDialog;
})();
