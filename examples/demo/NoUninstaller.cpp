// Stands in for "Uninst.exe" in the demo's main pack until the project has
// an uninstaller: it says so and ends, removing nothing.

#include "Application.h"

int main() {
  Application->MessageBox(
      "アンインストーラーはまだありません。\n\n"
      "このデモでは何も削除されません。インストールされたファイルは手動で削除して下さい。",
      "ZOVETRIA デモ", mbOk | mbIconInformation);
  return 0;
}
