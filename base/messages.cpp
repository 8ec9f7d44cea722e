// Texts of the shell.
#include "messages.h"

#include "config.h"

// Holds the wording of the shell's messages as constants and picks between two language variants
// at the moment of each request, so a change of the language setting affects the next lookup
// without rebuilding anything.
const CpText MsgConfigReadFailed{"初期化ファイルの読みこみに失敗しました"};
const CpText MsgSecondInstance{"多重起動が確認されました"};
const CpText MsgSaveDelAsk{"セーブデータが使用できません、削除してよろしいですか？"};
const CpText MsgNoDirectXAskJa{"DirectXを使用しない設定になっています\r\nこのまま起動してもよろしいですか？"};
const CpText MsgNoDirectXAskEn{"Would you like to launch the game without DirectX active?"};
const CpText MsgDirectXFailedJa{"DirectXの必要機能が使用できない環境です。（DirectXによる画像処理をOFFにして実行します）"};
const CpText MsgDirectXFailedEn{"Functions requiring DirectX cannot be launched. (Please set DirectX image processing to OFF.)"};
const CpText MsgLaunchFailedJa{"プログラムの起動に失敗しました"};
const CpText MsgLaunchFailedEn{"The program has failed to launch."};
const CpText MsgShutdownWaitTitle{"システム終了中しばらくお待ちください..."};
const CpText MsgForceExitJa{"強制終了しますか？"};
const CpText MsgForceExitEn{"Would you like to force exit?"};
const CpText MsgExitAskJa{"%s を終了しますか？"};
// The single %s must stay in both variants, since one caller's argument list has to fit whichever
// is picked.
const CpText MsgExitAskEn{"Would you like to exit \"%s\"?"};
const CpText MsgSettingSaveFailedJa{"設定の保存に失敗しました"};
const CpText MsgSettingSaveFailedEn{"Failed to save changes in settings."};
const CpText MsgDebugDefineError{"デバッグ情報登録エラー：%s"};

// Only 0 selects Japanese; every other value gives English.
const char* LangText(const CpText& ja, const CpText& en) { return SysConfig.SysLanguage == 0 ? ja.Cp() : en.Cp(); }
