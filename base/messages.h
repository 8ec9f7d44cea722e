// The shell's own texts: message boxes, the exit question, the shut-down
// title. Japanese and English where the shell offers both; SysLanguage picks.
#pragma once
#include "../platform/plat_text.h"

extern const CpText MsgConfigReadFailed;
extern const CpText MsgSecondInstance;
extern const CpText MsgSaveDelAsk;
extern const CpText MsgNoDirectXAskJa, MsgNoDirectXAskEn;
extern const CpText MsgDirectXFailedJa, MsgDirectXFailedEn;
extern const CpText MsgLaunchFailedJa, MsgLaunchFailedEn;
extern const CpText MsgShutdownWaitTitle;
extern const CpText MsgForceExitJa, MsgForceExitEn;
extern const CpText MsgExitAskJa, MsgExitAskEn; // a printf format with GameTitle
extern const CpText MsgSettingSaveFailedJa, MsgSettingSaveFailedEn;
extern const CpText MsgDebugDefineError; // %s: the key of the bad name-list entry

// The Japanese or the English text, by SysLanguage.
const char* LangText(const CpText& ja, const CpText& en);
