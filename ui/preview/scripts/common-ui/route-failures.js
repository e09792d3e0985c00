// The failures the routes report, said in the interface language.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var t = ui.t;

  // The routes answer their failures in the texts they have always had, which the logs share; the
  // page knows their forms and says each in the interface language, the system's own words (an
  // error of the file system, a path) kept as they came. Other texts are shown as they are.
  // [the route's text up to its detail, the message key ('' for the detail alone), the detail's form]
  var ROUTE_FAILURES = [
    ['保存失败: ', ''],  // the toast that shows it says already that the save failed
    ['写入文件失败: ', 'serverMsg.writeFileFailed', 'path'],
    ['写入文件失败：', 'serverMsg.writeFailed', 'msg'],
    ['读取文件失败: ', 'serverMsg.readFileFailed', 'msg'],
    ['保存配置失败: ', 'serverMsg.saveConfigFailed', 'msg'],
    ['渲染失败: ', 'render.failed', 'msg'],
    ['导出任务失败: ', 'serverMsg.exportStopped', 'msg'],
    ['创建目录失败: ', 'serverMsg.createFolderFailed', 'msg'],
    ['图片数据不是', 'serverMsg.imageDataInvalid', 'none'],
    ['文档已切换，本次保存已取消', 'serverMsg.documentSwitched', 'none'],
    ['文件在读取后已被修改，未写入', 'serverMsg.changedSinceRead', 'none'],
    ['非法文件路径', 'serverMsg.badDocumentPath', 'none'],
    ['无法确定文件所在目录', 'serverMsg.noDocumentFolder', 'none']
  ];
  function errorText(text) {
    text = String(text || '');
    for (var i = 0; i < ROUTE_FAILURES.length; i++) {
      var form = ROUTE_FAILURES[i];
      if (text.indexOf(form[0]) !== 0) continue;
      var detail = text.slice(form[0].length);
      if (!form[1]) return detail;
      if (form[2] === 'path') {
        // "PATH: ERROR": the system's error text holds no ": ", a path may.
        var cut = detail.lastIndexOf(': ');
        if (cut > 0) return t(form[1], { path: detail.slice(0, cut), msg: detail.slice(cut + 2) });
        return t('serverMsg.writeFailed', { msg: detail });
      }
      return form[2] === 'msg' ? t(form[1], { msg: detail }) : t(form[1]);
    }
    return text;
  }

  ui.errorText = errorText;
})();
