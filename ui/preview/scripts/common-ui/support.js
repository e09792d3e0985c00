// The common UI's views of the support library: the pending update's notice with its verified
// download, the tools menu, the feedback dialog and the notices of replies to the user's feedback.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window !== window.top || window.__mdExportStatic) return;
  var t = ui.t;
  var el = ui.el;
  var post = ui.post;

  function getJson(path) {
    return fetch(path).then(function (response) { return response.json(); });
  }

  function postJson(path, body) {
    return fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body || {})
    }).then(function (response) { return response.json(); });
  }

  // What else holds the lower right corner: the notices stand above it, never over its controls.
  var CORNER = ['__md_engine_offers', '__md_wordcount'];

  function placeNotices() {
    var box = document.getElementById('__md_notices');
    if (!box) return;
    var mine = box.getBoundingClientRect();
    var clear = 0;  // the least distance from the window's bottom edge that covers nothing
    CORNER.forEach(function (id) {
      var other = document.getElementById(id);
      var rect = other && other.getBoundingClientRect();
      if (!rect || !rect.width || !rect.height || rect.right <= mine.left || rect.left >= mine.right) return;
      clear = Math.max(clear, innerHeight - rect.top);
    });
    box.style.bottom = (clear ? clear + 8 : 16) + 'px';
  }

  function followCorner(box) {
    var sizes = window.ResizeObserver ? new ResizeObserver(placeNotices) : null;
    var watched = {};
    function watchCorner() {
      CORNER.forEach(function (id) {
        var other = document.getElementById(id);
        if (other && sizes && watched[id] !== other) {
          watched[id] = other;
          sizes.observe(other);
        }
      });
      placeNotices();
    }
    new MutationObserver(watchCorner).observe(document.body, { childList: true });
    if (sizes) sizes.observe(box);
    window.addEventListener('resize', placeNotices);
    watchCorner();
  }

  function noticeBox() {
    var box = document.getElementById('__md_notices');
    if (!box) {
      box = el('div');
      box.id = '__md_notices';
      document.body.appendChild(box);
      followCorner(box);
    }
    return box;
  }

  // A notice in the corner: a title, a text and buttons ({ key, run, primary }), closed by its ×
  // (onClose then runs); returns its parts.
  function notice(name, title, text, onClose) {
    var old = document.getElementById('__md_notice_' + name);
    if (old) old.parentNode.removeChild(old);
    var node = el('div', '__md_notice');
    node.id = '__md_notice_' + name;
    node.setAttribute('role', 'status');
    var dismiss = ui.button('__md_notice_close', 'common.close', '\u00d7');
    dismiss.setAttribute('aria-label', t('common.close'));
    dismiss.addEventListener('click', function () {
      if (node.parentNode) node.parentNode.removeChild(node);
      if (onClose) onClose();
    });
    node.appendChild(dismiss);
    node.appendChild(el('div', '__md_notice_title', title));
    var body = el('div', '__md_notice_text', text || '');
    node.appendChild(body);
    var bar = ui.progressBar('__md_progress');
    node.appendChild(bar.node);
    var row = el('div', '__md_notice_buttons');
    node.appendChild(row);
    noticeBox().appendChild(node);
    return {
      node: node,
      text: function (value) { body.textContent = value; },
      progress: bar.set,
      buttons: function (list) {
        row.textContent = '';
        list.forEach(function (spec) {
          var button = ui.label(ui.button(spec.primary ? '__md_primary' : ''), spec.key);
          button.addEventListener('click', spec.run);
          row.appendChild(button);
        });
      },
      close: function () { if (node.parentNode) node.parentNode.removeChild(node); }
    };
  }

  // ======== update ========
  // The page's values of the pending update stand after the scripts: read once the page is parsed.
  var offered = null;
  var updateNotice = null;

  function pendingUpdate() {
    return {
      version: window.__mdUpdateVersion || '',
      url: window.__mdUpdateUrl || '',
      setupUrl: window.__mdSetupUrl || '',
      sha256: window.__mdUpdateSha256 || ''
    };
  }

  function showStatus(status) {
    if (status.phase === 'downloading') {
      var percent = status.total ? Math.floor(status.received * 100 / status.total) : 0;
      updateNotice.text(t('update.downloading', { percent: percent }));
      updateNotice.progress(percent);
      updateNotice.buttons([]);
      setTimeout(pollDownload, 300);
    } else if (status.phase === 'downloaded' && window.__mdUpdateInstalls === false) {
      // This system cannot run the installer: it says so and where the file is, and offers no install.
      updateNotice.text(t('update.installUnsupported', { path: status.path }));
      updateNotice.progress(100);
      updateNotice.buttons([{ key: 'update.manualDownload', run: function () { post('external:' + (offered.url || offered.setupUrl)); } }]);
    } else if (status.phase === 'downloaded') {
      updateNotice.text(t('update.installHint'));
      updateNotice.progress(100);
      updateNotice.buttons([{ key: 'update.installNow', primary: true, run: function () {
        updateNotice.text(t('update.installing'));
        updateNotice.buttons([]);
        post('update-install:' + status.path);
      } }]);
    } else if (status.phase === 'failed') {
      updateNotice.text(t('update.downloadFailed', { msg: ui.errorText(status.error) }));
      updateNotice.progress(null);
      updateNotice.buttons([
        { key: 'update.retryDownload', primary: true, run: startDownload },
        { key: 'update.manualDownload', run: function () { post('external:' + (offered.url || offered.setupUrl)); } }
      ]);
    }
  }

  function pollDownload() {
    getJson('/_update/status').then(showStatus, function () { setTimeout(pollDownload, 1000); });
  }

  function startDownload() {
    updateNotice.text(t('update.downloading', { percent: 0 }));
    updateNotice.progress(0);
    updateNotice.buttons([]);
    postJson('/_update/download', { url: offered.setupUrl, version: offered.version, sha256: offered.sha256 })
      .then(function (answer) {
        if (!answer.ok) return showStatus({ phase: 'failed', error: answer.error });
        pollDownload();
      }, function (failure) { showStatus({ phase: 'failed', error: String(failure) }); });
  }

  // A notice closed stays closed for its version, until the about box finds the update again.
  var DISMISSED = 'quelto-update-dismissed';

  function showUpdateNotice() {
    if (!offered.version) return;
    var version = offered.version;
    updateNotice = notice('update', t('update.available', { version: version, installed: '{{VERSION}}' }), '',
      function () {
        try { localStorage.setItem(DISMISSED, version); } catch (ignored) { /* closed for this page only */ }
      });
    var buttons = [{ key: 'update.installNow', primary: true, run: startDownload }];
    if (offered.url) buttons.push({ key: 'update.whatsNew', run: function () { post('external:' + offered.url); } });
    updateNotice.buttons(buttons);
    // A download of this run may be under way or done already.
    getJson('/_update/status').then(function (status) {
      if (status.version === offered.version && status.phase !== 'idle') showStatus(status);
    }, function () {});
  }

  // The shell's answer when the installer does not start: the message key of the reason and its
  // values (the installer's path, the system's error).
  window.__mdUpdateInstallFailed = function (reason) {
    if (!updateNotice || !reason || typeof reason.key !== 'string') return;
    updateNotice.text(t(reason.key, reason));
    updateNotice.progress(null);
    updateNotice.buttons([]);
  };

  // The about box checks on demand and says what it found.
  window.__mdAboutExtras = function (body) {
    var line = ui.label(el('div', '__md_about_sub'), 'update.checking');
    body.appendChild(line);
    getJson('/_update/check').then(function (answer) {
      if (answer.error) {
        line.textContent = t('update.checkFailed', { msg: ui.errorText(answer.error) });
      } else if (answer.has_update) {
        line.textContent = t('update.available', { version: answer.latest_version, installed: answer.current_version });
        offered = { version: answer.latest_version, url: answer.url, setupUrl: answer.setup_url, sha256: answer.setup_sha256 };
        showUpdateNotice();
      } else {
        line.textContent = t('update.upToDate', { version: answer.current_version });
      }
    }, function (failure) { line.textContent = t('update.checkFailed', { msg: String(failure) }); });
  };

  // ======== tools menu ========
  var toolsMenu = [];
  var english = !/^zh/.test(document.documentElement.lang || '');

  function toolItem(node) {
    var name = (english && node.name_en) || node.name;
    var item = { key: name };
    if (node.children && node.children.length) item.items = node.children.map(toolItem);
    else item.run = function () { post('external:' + node.url); };
    return item;
  }

  function loadTools() {
    getJson('/_tools/manifest').then(function (answer) {
      if (answer.success) toolsMenu = answer.menu.map(toolItem);
    }, function () {});
  }

  window.__mdToolsMenuItems = function () {
    return toolsMenu.concat(toolsMenu.length ? ['-'] : [], [{ key: 'feedback.title', run: feedbackDialog }]);
  };

  // ======== feedback ========

  function readAttachment(file) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () {
        resolve({ name: file.name, mime: file.type || 'application/octet-stream', data: String(reader.result) });
      };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsDataURL(file);
    });
  }

  function feedbackDialog() {
    var body = el('div', '__md_feedback');
    var kind = el('select', '__md_input');
    ['feature', 'bug'].forEach(function (value) {
      var option = ui.label(el('option'), 'feedback.type.' + value);
      option.value = value;
      kind.appendChild(option);
    });
    var content = ui.attr(el('textarea', '__md_input'), 'placeholder', 'feedback.contentPlaceholder');
    var contact = ui.attr(el('input', '__md_input'), 'placeholder', 'feedback.contactPlaceholder');
    contact.type = 'text';
    var files = el('input');
    files.type = 'file';
    files.multiple = true;
    files.accept = '.jpg,.jpeg,.png,.gif,.webp,.txt,.log,.md,.pdf,.zip';
    var filesHint = el('div', '__md_feedback_files', t('feedback.attachHint', { n: 3, size: '5 MB' }));
    var error = el('div', '__md_dialog_error');
    error.setAttribute('role', 'alert');
    [kind, content, contact, files, filesHint, error].forEach(function (node) { body.appendChild(node); });
    var busy = false;
    function submit() {
      if (busy) return false;
      busy = true;
      error.textContent = t('feedback.submitting');
      var chosen = Array.prototype.slice.call(files.files || []);
      Promise.all(chosen.map(readAttachment)).then(function (attachments) {
        return postJson('/_feedback/submit', {
          kind: kind.value, content: content.value, contact: contact.value, attachments: attachments
        });
      }).then(function (answer) {
        if (answer.success) {
          shown.close();
          ui.toast(t('feedback.submitted'), 'success');
        } else {
          error.textContent = answer.error === 'offline' ? t('feedback.offline') : ui.errorText(answer.error);
        }
      }, function (failure) {
        error.textContent = String(failure);
      }).then(function () { busy = false; });
      return false;
    }
    var shown = ui.dialog({
      name: 'feedback', titleKey: 'feedback.title', body: body,
      buttons: [{ key: 'common.cancel' }, { key: 'feedback.submit', primary: true, run: submit }]
    });
    content.focus();
    return shown;
  }

  // Replies to the user's feedback: each shown once per its limit, gone once acknowledged.
  function showReplies() {
    getJson('/_feedback/notifications').then(function (answer) {
      if (!answer.success || !answer.threads.length) return;
      var ids = [];
      var texts = [];
      answer.threads.forEach(function (thread) {
        thread.replies.forEach(function (reply) {
          ids.push(reply.id);
          texts.push(String(reply.content || ''));
        });
      });
      var replies = notice('feedback', t('feedback.notifyTitle'), texts.join('\n\n'));
      replies.node.classList.add('__md_feedback_notice');
      replies.buttons([{ key: 'feedback.notifyGotIt', primary: true, run: function () {
        replies.close();
        postJson('/_feedback/ack', { reply_ids: ids });
      } }]);
      postJson('/_feedback/ack', { shown_ids: ids });
    }, function () {});
  }

  window.__mdOpenFeedback = feedbackDialog;

  function dismissedVersion() {
    try { return localStorage.getItem(DISMISSED); } catch (ignored) { return null; }
  }

  function start() {
    offered = pendingUpdate();
    if (offered.version !== dismissedVersion()) showUpdateNotice();
    loadTools();
    showReplies();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
