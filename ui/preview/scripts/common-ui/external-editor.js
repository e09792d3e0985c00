// The document in the user's own editor.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var t = ui.t;
  var toast = ui.toast;

  function postJson(path, body) {
    return fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body)
    }).then(function (response) { return response.json(); });
  }

  // The document in the user's own editor, at the source line of the selected text (the first line
  // without a selection); the editor's failure is shown.
  function openExternalEditor() {
    var selection = window.getSelection ? String(window.getSelection()).trim() : '';
    postJson('/_open-source', { text: selection }).then(function (answer) {
      if (!answer.ok) toast(answer.error || t('common.unknownError'), 'error');
    }, function (failure) { toast(String((failure && failure.message) || failure), 'error'); });
  }
  if (!window.__mdOpenExternalEditor && !window.__mdExportStatic) window.__mdOpenExternalEditor = openExternalEditor;
})();
