#pragma once
// The fixture window's caption and control IDs, shared by the program and
// the driver's tests of it.

constexpr const char* FixtureCaption = "試験窓";

enum TFixtureControl {
  fcAsk = 1001,  // button: asks "続けますか？" in a box, caption "確認"
  fcAnswer,      // label: "OK" or "キャンセル", the button that closed the box
  fcName,        // edit
  fcEcho,        // label: "入力：" + the edit's text, after each change
  fcEnable,      // check box: enables fcGo while checked
  fcGo,          // button, disabled at first: its caption becomes "実行済み"
};
