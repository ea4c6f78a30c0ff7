/*
 * Maps an exit code to a fixed sentence; the texts are string literals, so the pointer stays valid
 * and the caller frees nothing.
 */
#include "ExitCodes.h"

const char* ExitCodeMeaning(TExitCode Code) {
  switch (Code) {
    case ecSuccess:
      return "インストールが完了しました。";
    case ecBadCommandLine:
      return "コマンドラインが不正です。";
    case ecCancelled:
      return "インストールを中断しました。";
    case ecUnsupportedWindows:
      return "このバージョンのWindowsには対応しておりません。";
    case ecNotAdministrator:
      return "インストールするにはAdministrator権限が必要です。";
    case ecAlreadyInstalled:
      return "アプリケーションが既にインストールされています。";
    case ecAlreadyRunning:
      return "同じアプリケーションのインストーラーが実行中です。";
    case ecDestinationRefused:
      return "インストール先にはインストールできません。";
    case ecDataDamaged:
      return "インストールデータが見つからないか、壊れています。";
    case ecDiskMissing:
      return "ディスクが見つかりません。";
    case ecWriteFailed:
      return "ファイルまたはレジストリに書き込めません。";
    case ecHandedOver:
      return "一時コピーでインストールを続けます。";
    case ecUnexpected:
      // Shares the text after the switch with values outside the enumeration. Without a default
      // label, compilers can warn of a new code that has no case.
      break;
  }
  return "不明なエラーによりインストールが中断しました。";
}
