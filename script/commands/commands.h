// The handlers of the command table, by family.
#pragma once

// Declares the functions that carry out script commands, so the command table can bind an opcode
// to code living in many source files. A handler takes the running script's ScriptContext and
// returns nothing: it reads its operands through that context, in the order its table row's
// signature gives, and leaves its effects there or in engine state. The forward declaration is
// enough because the context is passed by reference, which keeps this header free of includes. Two
// helpers that wait for ended effects and one that ends program effects stand among the handlers
// without being commands themselves.
struct ScriptContext;

// Control flow: blocks, jumps, calls and returns (control_flow.cpp).
void CmdIf(ScriptContext& context);
// Block commands carry their targets as untagged u32 code offsets, signature letter o, not as
// tagged values. The assembler and disassembler learn this from the table alone, so a change in
// what a block handler reads must be made in its signature too, or the tools and the dispatcher
// would disagree on where the next command begins.
void CmdElse(ScriptContext& context);
void CmdWhile(ScriptContext& context);
void CmdBreak(ScriptContext& context);
void CmdContinue(ScriptContext& context);
void CmdBlockEnd(ScriptContext& context);
void CmdGoto(ScriptContext& context);
void CmdCall(ScriptContext& context);
// A name ending in Label marks the twin of a command without it: FarCall, Jump, SetKeyInputCall,
// SetKeyInputJump, SubProc and InProcCall come in both forms. A table row holds one signature, so
// the two forms need two opcodes and two handlers. A label operand has its own letter, l, and is
// read with ReadArgLabel as an untagged u32 offset.
void CmdFarCallLabel(ScriptContext& context);
void CmdFarCall(ScriptContext& context);
void CmdReleaseCallStack(ScriptContext& context);
void CmdReturn(ScriptContext& context);
void CmdJump(ScriptContext& context);
void CmdJumpLabel(ScriptContext& context);
void CmdLoadToReturn(ScriptContext& context);
void CmdEndMarker(ScriptContext& context);

// Debug (debug.cpp).
void CmdDebugIf(ScriptContext& context);
void CmdDebugMessage(ScriptContext& context);
void CmdGetSysModeNo(ScriptContext& context);

// External programs (external.cpp).
void CmdOpenUrlFiles(ScriptContext& context);
void CmdOpenTextFiles(ScriptContext& context);
// The spelling is the identifier that the table row and the definition have to repeat. Changing it
// here alone breaks the build. The same holds for the other unusual spellings below, such as
// Chenge and Pouse. The trace name that scripts see is kept in the table row, separate from the
// function's name.
void CmdOpenFoloder(ScriptContext& context);

// Save and load (save.cpp).
void CmdGlobalSave(ScriptContext& context);
void CmdGlobalLoad(ScriptContext& context);
void CmdLocalSaveCreate(ScriptContext& context);
void CmdLocalSave(ScriptContext& context);
void CmdLocalLoad(ScriptContext& context);
void CmdSetSaveComment(ScriptContext& context);
void CmdGetSaveComment(ScriptContext& context);
void CmdGetSaveTime(ScriptContext& context);
void CmdGetSaveCG(ScriptContext& context);
void CmdGetSaveHeadAll(ScriptContext& context);
void CmdSaveFileChk(ScriptContext& context);
void CmdGetSaveBuffCG(ScriptContext& context);
void CmdLocalSaveEx(ScriptContext& context);
void CmdGetSaveTextNameOBJ(ScriptContext& context);
void CmdGetSaveTextOBJ(ScriptContext& context);

// System (system.cpp, system_reset.cpp).
void CmdSetDisplay(ScriptContext& context);
void CmdGameEnd(ScriptContext& context);
void CmdSetGameEndCall(ScriptContext& context);
void CmdSystemReset(ScriptContext& context);
void CmdSystemResetEx(ScriptContext& context);
void CmdObjStock(ScriptContext& context);
void CmdSetColorBG(ScriptContext& context);
void CmdSetDispFPS(ScriptContext& context);
void CmdGetScriptNo(ScriptContext& context);
void CmdGetGameEndMode(ScriptContext& context);

// Frame commit (frame_commit.cpp).
void CmdDisp(ScriptContext& context);
void CmdDispWait(ScriptContext& context);
void CmdDISPLock(ScriptContext& context);

// Layer load, show and release (layer_load.cpp).
void CmdLoadOBJ(ScriptContext& context);
void CmdShowOBJ(ScriptContext& context);
void CmdAllShowOBJ(ScriptContext& context);
void CmdReleaseOBJ(ScriptContext& context);
void CmdAllReleaseOBJ(ScriptContext& context);
void CmdAllHideReleaseOBJ(ScriptContext& context);

// Layer queries (layer_query.cpp).
void CmdGetShowOBJ(ScriptContext& context);
// Since a handler returns void, a query cannot hand its answer back through the call. The operand
// kinds for writing are the reference ones: v for an int variable, S for a string variable and r
// for either. A plain i or s operand yields just a value, with no variable to store into.
void CmdGetObjPos(ScriptContext& context);
void CmdGetObjSize(ScriptContext& context);
void CmdGetObjRect(ScriptContext& context);
void CmdGetObjFileName(ScriptContext& context);
void CmdGetObjFileNameEx(ScriptContext& context);

// Layer transforms (layer_transform.cpp).
void CmdObjSpin(ScriptContext& context);
void CmdObjReColor(ScriptContext& context);
void CmdObjTrans(ScriptContext& context);
void CmdObjTransReSize(ScriptContext& context);
void CmdLoadOBJTrans(ScriptContext& context);
void CmdOBJTransCopy(ScriptContext& context);

// CG buffer commands (cg_buffers.cpp).
void CmdLoadCGB(ScriptContext& context);
// The four hex digits keep this handler apart from the next one. Without them both would have the
// same name and parameters, and C++ would take the two declarations as one function.
// CommandAsmName solves the same clash in script text, where a trace name shared by two commands
// is written as Name@XXXX with the opcode.
void CmdOBJCopyToCGB0D04(ScriptContext& context);
void CmdOBJCopyToCGB0D4C(ScriptContext& context);
// Take care when binding near-identical names such as this one and the 0D4D form. All handlers
// have the same type, so a table row that names the wrong one still compiles and shows its error
// only when a script runs the command.
void CmdCGBCopyToCGB0D05(ScriptContext& context);
void CmdCGBCopyToCGB0D4D(ScriptContext& context);
void CmdReleaseCGB(ScriptContext& context);
void CmdReleaseCGBRange(ScriptContext& context);
void CmdCGBLink(ScriptContext& context);
void CmdCGBCopy(ScriptContext& context);
void CmdCGBCopyTrans(ScriptContext& context);

// Layer copy, move and exchange (layer_copy.cpp).
void CmdCopyOBJ(ScriptContext& context);
void CmdMoveOBJ(ScriptContext& context);
void CmdChengeOBJ(ScriptContext& context);
void CmdBakToOBJ(ScriptContext& context);
void CmdAllBakToOBJ(ScriptContext& context);

// Layer property setters (layer_setters.cpp).
void CmdObjPosDest(ScriptContext& context);
void CmdObjPosDestOffset(ScriptContext& context);
void CmdObjPosScr(ScriptContext& context);
void CmdObjPosScrOffset(ScriptContext& context);
void CmdObjSizDest(ScriptContext& context);
void CmdObjSizDestOffset(ScriptContext& context);
void CmdObjSizScr(ScriptContext& context);
void CmdObjSizScrOffset(ScriptContext& context);
// Size and rectangle have this third form, which names neither Dest nor Scr, with an Offset twin
// of its own. Position has just the Dest and Scr forms.
void CmdObjSiz(ScriptContext& context);
void CmdObjSizOffset(ScriptContext& context);
void CmdObjRectDest(ScriptContext& context);
void CmdObjRectDestOffset(ScriptContext& context);
void CmdObjRectScr(ScriptContext& context);
void CmdObjRectScrOffset(ScriptContext& context);
void CmdObjRect(ScriptContext& context);
void CmdObjRectOffset(ScriptContext& context);
void CmdObjZoomMode(ScriptContext& context);
void CmdObjAlpha(ScriptContext& context);
void CmdObjColor(ScriptContext& context);
void CmdObjValue(ScriptContext& context);
void CmdObjLight(ScriptContext& context);
void CmdObjSai(ScriptContext& context);
// For position, size and rectangle the All commands exist in the Offset form alone, so there is no
// All twin of the plain setters such as CmdObjPosDest. Alpha, Color, Value, Light and Sai have an
// All twin of the plain setter, and ObjZoomMode has none.
void CmdAllObjPosDestOffset(ScriptContext& context);
void CmdAllObjPosScrOffset(ScriptContext& context);
void CmdAllObjSizDestOffset(ScriptContext& context);
void CmdAllObjSizScrOffset(ScriptContext& context);
void CmdAllObjSizOffset(ScriptContext& context);
void CmdAllObjRectDestOffset(ScriptContext& context);
void CmdAllObjRectScrOffset(ScriptContext& context);
void CmdAllObjRectOffset(ScriptContext& context);
void CmdAllObjAlpha(ScriptContext& context);
void CmdAllObjColor(ScriptContext& context);
void CmdAllObjValue(ScriptContext& context);
void CmdAllObjLight(ScriptContext& context);
void CmdAllObjSai(ScriptContext& context);

// Variables (variables.cpp).
void CmdInitDI(ScriptContext& context);
void CmdInitDG(ScriptContext& context);
void CmdInitDT(ScriptContext& context);
void CmdInitSI(ScriptContext& context);
void CmdInitSG(ScriptContext& context);
void CmdInitST(ScriptContext& context);
void CmdHenSetRange(ScriptContext& context);
void CmdSetNum(ScriptContext& context);
void CmdAdd(ScriptContext& context);
void CmdSub(ScriptContext& context);
void CmdMul(ScriptContext& context);
void CmdDiv(ScriptContext& context);
void CmdMod(ScriptContext& context);
void CmdAnd(ScriptContext& context);
void CmdOr(ScriptContext& context);
void CmdXor(ScriptContext& context);
// An arithmetic expression is an operand kind of its own, letter e, evaluated by EvalCalc, while a
// condition is letter c and goes through EvalCond. The two are not interchangeable in a signature.
void CmdSetExpression(ScriptContext& context);
void CmdRand(ScriptContext& context);
void CmdCircleX(ScriptContext& context);
void CmdCircleY(ScriptContext& context);
void CmdAngle(ScriptContext& context);
void CmdMdpL(ScriptContext& context);
void CmdMdpR(ScriptContext& context);

// Strings (strings.cpp).
void CmdStrcmp(ScriptContext& context);
void CmdSetStr(ScriptContext& context);
void CmdSetStrCat(ScriptContext& context);
void CmdSetStrNum(ScriptContext& context);
void CmdSetStrNumZ(ScriptContext& context);
void CmdStrPrintf(ScriptContext& context);
void CmdStrPrintfZ(ScriptContext& context);

// Message text and pages (message.cpp).
void CmdMsgWndName(ScriptContext& context);
// Message text has operand kinds of its own: t is untagged text with insertions, read by
// ReadArgText, and m is the untagged u16 marker 0x1111. Neither carries a tag, so a reader can
// recognise them only by their place in the signature, not by looking at the bytes.
void CmdMsgWndText(ScriptContext& context);
void CmdR(ScriptContext& context);
void CmdD(ScriptContext& context);
void CmdPause(ScriptContext& context);
void CmdMsgTxtClear(ScriptContext& context);
void CmdCheckMsgWait(ScriptContext& context);
void CmdClick(ScriptContext& context);
void CmdNoWaitR(ScriptContext& context);
void CmdSetTextAllShow(ScriptContext& context);

// Message window styles and settings (message_settings.cpp).
void CmdSetInsStrNo(ScriptContext& context);
void CmdSetMsgWndMode(ScriptContext& context);
void CmdMsgWndShow(ScriptContext& context);
void CmdMsgWndObjShow(ScriptContext& context);
void CmdSelectMsgWnd(ScriptContext& context);
void CmdSetFontNo(ScriptContext& context);
void CmdSetFontTypeFace(ScriptContext& context);
void CmdSetKaigyouToFont(ScriptContext& context);
void CmdSetKaigyouToPixel(ScriptContext& context);
void CmdSetTextSpeed(ScriptContext& context);
void CmdTxtDefaultColor(ScriptContext& context);
void CmdTxtColorLock(ScriptContext& context);
void CmdTxtColorON(ScriptContext& context);
void CmdTxtColorOFF(ScriptContext& context);
void CmdMsgWndBgColor(ScriptContext& context);
void CmdSetTxtChengeFade(ScriptContext& context);
void CmdSetTxtPutFade(ScriptContext& context);
void CmdSetClickOBJ(ScriptContext& context);
void CmdTxtShadow(ScriptContext& context);
void CmdMsgWndFrameReColor(ScriptContext& context);
void CmdTxtKidokuSpeed(ScriptContext& context);
void CmdSetKoeRepeatOBJ(ScriptContext& context);
void CmdCheckMsgWndShow(ScriptContext& context);

// Choices (choice.cpp).
void CmdSelectSelWnd(ScriptContext& context);
// The row layout, text drawing, pick record and arrow-key rules come from choice_rows.h and are
// shared with the extended choices, so a change made there for SEL also changes the SelEX
// commands. Rows whose text overflowed do not count towards SelWidenMax: with three rows of which
// the second overflowed, the first and third alone set the common widening.
void CmdSEL(ScriptContext& context);
void CmdSelEXflgparm(ScriptContext& context);
void CmdGetSelCount(ScriptContext& context);
void CmdGetSelObjNo(ScriptContext& context);
void CmdGetSelObjPos(ScriptContext& context);
// Picks and read messages are kept in different tables. A choice point's index is operand K into
// SelKidokuTable, a read flag's is operand k into KidokuTable, so an index of one means nothing in
// the other. Whether a pick is recorded at all depends on the flag that RecordsPick tests.
void CmdGetSelKidoku(ScriptContext& context);

// Skip and key input (skip_keys.cpp).
void CmdSetSkip(ScriptContext& context);
void CmdSetSkipMode(ScriptContext& context);
void CmdSkipStart(ScriptContext& context);
// A choice that stopped skip can let it go on when the choice ends: SkipResumeAfterSel carries
// that wish across the choice, and ResumeSkipAfterChoice acts on it. Code that changes skip around
// a choice has to keep this flag in step.
void CmdSkipStartSEL(ScriptContext& context);
// Skip is described by three values, not one: SkipKeyHeld, SkipRequest and SkipActive. StopSkip,
// which the choices use, sets all three to 0.
void CmdSkipStop(ScriptContext& context);
void CmdSkipReleaseLock(ScriptContext& context);
void CmdCheckSkip(ScriptContext& context);
void CmdSetKeyInput(ScriptContext& context);
void CmdSetKeyInputCallLabel(ScriptContext& context);
void CmdSetKeyInputCall(ScriptContext& context);
void CmdSetKeyInputJumpLabel(ScriptContext& context);
// The label-less request at 0x0A78, handled by CmdSetKeyInputJumpRequest in the process family,
// goes by the name SetKeyInputJump as well. Check the opcode and not just the name when following
// one of them through a script.
void CmdSetKeyInputJump(ScriptContext& context);
void CmdInsKeySelect(ScriptContext& context);
void CmdKeyInputPush(ScriptContext& context);
void CmdKeyInputPop(ScriptContext& context);
void CmdReleaseKeyInputStack(ScriptContext& context);
void CmdReleaseKeyInputAll(ScriptContext& context);
void CmdGetKey(ScriptContext& context);
// For the choices a key counts as pushed in KeyPushState 2, just pressed, and in 4, repeating. A
// held key can therefore act more than once.
void CmdClearKeyPushDT(ScriptContext& context);

// Mouse (mouse.cpp).
void CmdMouseOnOff(ScriptContext& context);
void CmdMouseHide(ScriptContext& context);
void CmdMouseCapture(ScriptContext& context);
void CmdMousePos(ScriptContext& context);
void CmdSetMouseCursor(ScriptContext& context);
void CmdGetMouseDT(ScriptContext& context);
void CmdGetMouseInputDT(ScriptContext& context);
void CmdGetMousePushDT(ScriptContext& context);
void CmdClearMousePushDT(ScriptContext& context);
void CmdGetMouseWheel(ScriptContext& context);
void CmdGetMouseWheelEx(ScriptContext& context);
void CmdResetWheelCount(ScriptContext& context);
void CmdMouseCheckClickCount(ScriptContext& context);
void CmdMouseCheckClickCountReset(ScriptContext& context);
void CmdMouseCheckBarrage(ScriptContext& context);
void CmdMouseCheckBarrageReset(ScriptContext& context);
void CmdMouseCheckDistance(ScriptContext& context);
void CmdMouseCheckMovePoint(ScriptContext& context);

// Waits (waits.cpp).
void CmdWait(ScriptContext& context);
// Wait, WaitInput, StopInput and DWaitEffectInput each have a NotSkip twin, while WaitEffect and
// Loop have none. The twins are separate opcodes and not a flag operand, so which behaviour
// applies is settled when the script is assembled.
void CmdWaitNotSkip(ScriptContext& context);
void CmdWaitInput(ScriptContext& context);
void CmdWaitInputNotSkip(ScriptContext& context);
void CmdStopInput(ScriptContext& context);
void CmdStopInputNotSkip(ScriptContext& context);
void CmdWaitEffect(ScriptContext& context);
void CmdDWaitEffectInput(ScriptContext& context);
void CmdDWaitEffectInputNotSkip(ScriptContext& context);
void CmdLoop(ScriptContext& context);
// The last step of a command that ends effects (or lets skip's end of
// them stand): the command stands on its opcode again while an effect has
// not yet answered (AwaitEffectAnswers true), so the next command reads the
// values the effects ended at. AwaitingEffectAnswers: the command is there.
bool AwaitEffectAnswers(ScriptContext& context);
// Takes the context as const, so asking changes nothing, whereas AwaitEffectAnswers may put the
// command back on its opcode. A command put back runs again from its start: with one effect still
// unanswered, the first pass gets true and stays, and a later pass gets false and lets the script
// move on. Steps placed before the wait must therefore tolerate being run again, or use this query
// to see that the command is already waiting.
bool AwaitingEffectAnswers(const ScriptContext& context);

// Counters and auto mode (counters.cpp).
void CmdCountStart(ScriptContext& context);
void CmdCountStop(ScriptContext& context);
void CmdCount(ScriptContext& context);
void CmdCountNotSkip(ScriptContext& context);
void CmdCountInput(ScriptContext& context);
void CmdCountInputNotSkip(ScriptContext& context);
void CmdGetCountTime(ScriptContext& context);
void CmdSetCountTime(ScriptContext& context);
void CmdCountPouse(ScriptContext& context);
void CmdCountPouseEx(ScriptContext& context);
void CmdCountXspeed(ScriptContext& context);
void CmdCountXspeedEx(ScriptContext& context);
void CmdGetCountTimeEx(ScriptContext& context);
void CmdSetCountTimeEx(ScriptContext& context);
// The All forms cover start, speed, stop, pause and the reading and setting of the time. The
// commands Count and CountInput and their NotSkip twins have no All form.
void CmdAllCountStart(ScriptContext& context);
void CmdAllCountXspeed(ScriptContext& context);
void CmdAllCountStop(ScriptContext& context);
void CmdAllCountPouse(ScriptContext& context);
void CmdGetAllCountTime(ScriptContext& context);
void CmdSetAllCountTime(ScriptContext& context);
void CmdStartAutoMode(ScriptContext& context);
void CmdStopAutoMode(ScriptContext& context);
void CmdAutoModeVoiceWait(ScriptContext& context);

// Effects: layer transitions (effect_layer.cpp), whole-screen effects
// (effect_screen.cpp), effect control and mask slots (effect_control.cpp).
void CmdEFObjAlpha(ScriptContext& context);
void CmdEFObjAlphaMsk(ScriptContext& context);
void CmdEFObjAlphaMskMove(ScriptContext& context);
void CmdEFObjMskMove(ScriptContext& context);
// The layer transitions form a grid: the prefixes EF, EFA and EFG, each with ObjAlpha,
// ObjAlphaMsk, ObjAlphaMskMove and ObjMskMove, which gives 3 x 4 = 12 handlers. A change to the
// operands of one column usually has to be weighed for the other two prefixes as well.
void CmdEFAObjAlpha(ScriptContext& context);
void CmdEFAObjAlphaMsk(ScriptContext& context);
void CmdEFAObjAlphaMskMove(ScriptContext& context);
void CmdEFAObjMskMove(ScriptContext& context);
void CmdEFGObjAlpha(ScriptContext& context);
void CmdEFGObjAlphaMsk(ScriptContext& context);
void CmdEFGObjAlphaMskMove(ScriptContext& context);
void CmdEFGObjMskMove(ScriptContext& context);
void CmdEFAllAlpha(ScriptContext& context);
// The whole-screen effects come in pairs, with and without a B, but the letter moves: it stands
// before the property in the plain alpha and colour commands, as in EFAllBAlpha, and at the end in
// the mask and zoom ones, as in EFAllAlphaMskB. Searching for one pattern finds only part of the
// pairs.
void CmdEFAllBAlpha(ScriptContext& context);
void CmdEFAllAlphaC(ScriptContext& context);
void CmdEFAllBAlphaC(ScriptContext& context);
void CmdEFAllColor(ScriptContext& context);
void CmdEFAllBColor(ScriptContext& context);
void CmdEFAllAlphaMsk(ScriptContext& context);
void CmdEFAllAlphaMskB(ScriptContext& context);
void CmdEFAllAlphaMskC(ScriptContext& context);
void CmdEFAllAlphaMskCB(ScriptContext& context);
void CmdEFAllAlphaMskMove(ScriptContext& context);
void CmdEFAllAlphaMskMoveB(ScriptContext& context);
void CmdEFAllAlphaMskCMove(ScriptContext& context);
void CmdEFAllAlphaMskCMoveB(ScriptContext& context);
void CmdEFAllMskMove(ScriptContext& context);
void CmdEFAllMskMoveB(ScriptContext& context);
void CmdEFAllMskCMove(ScriptContext& context);
void CmdEFAllMskCMoveB(ScriptContext& context);
void CmdEFAllAlphaZoom(ScriptContext& context);
void CmdEFAllAlphaZoomB(ScriptContext& context);
void CmdEFAllAlphaZoomBak(ScriptContext& context);
void CmdEFAllAlphaZoomBakB(ScriptContext& context);
// A command that ends effects finishes with AwaitEffectAnswers. Without that last step the next
// command could read layer values from before the effects settled at their end.
void CmdEffectEnd(ScriptContext& context);
void CmdStopEffectLS(ScriptContext& context);
// This and CmdEFSObjPouse share the EFSObj prefix with the layer tweens but belong to the effect
// control group, not to effect_tween.cpp.
void CmdEFSObjXspeed(ScriptContext& context);
void CmdEFSObjPouse(ScriptContext& context);
void CmdIsEffect(ScriptContext& context);
void CmdIsEffectALL(ScriptContext& context);
void CmdAllEFMode(ScriptContext& context);
void CmdLoadMSK(ScriptContext& context);
void CmdReleaseMSK(ScriptContext& context);

// Effects: layer tweens (effect_tween.cpp).
void CmdEFSObjAlpha(ScriptContext& context);
void CmdEFSObjColor(ScriptContext& context);
// The EFAS forms exist for colour and for the Offset tweens of rectangle and position. The tweens
// to a plain position or rectangle, and the alpha and spin tweens, have the EFS form alone.
void CmdEFASObjColor(ScriptContext& context);
void CmdEFSObjRectDest(ScriptContext& context);
void CmdEFSObjRectScr(ScriptContext& context);
void CmdEFSObjRectDestOffset(ScriptContext& context);
void CmdEFSObjRectScrOffset(ScriptContext& context);
void CmdEFASObjRectDestOffset(ScriptContext& context);
void CmdEFASObjRectScrOffset(ScriptContext& context);
void CmdEFSObjPosDest(ScriptContext& context);
void CmdEFSObjPosScr(ScriptContext& context);
void CmdEFSObjPosDestOffset(ScriptContext& context);
void CmdEFSObjPosScrOffset(ScriptContext& context);
void CmdEFASObjPosDestOffset(ScriptContext& context);
void CmdEFASObjPosScrOffset(ScriptContext& context);
void CmdEFSObjPosSpinDest(ScriptContext& context);
void CmdEFSObjPosSpinScr(ScriptContext& context);
void CmdEFSObjSpin(ScriptContext& context);

// Effects: shakes (effect_shake.cpp).
void CmdObjShake(ScriptContext& context);
void CmdObjShakeEx(ScriptContext& context);
void CmdShake(ScriptContext& context);
void CmdShakeBC(ScriptContext& context);
void CmdShakeEx(ScriptContext& context);
void CmdShakeBCEx(ScriptContext& context);

// Effects: trans-window tweens (effect_trans.cpp).
void CmdEffectLS_Trans(ScriptContext& context);
void CmdEffectLS_AniMoveTrans(ScriptContext& context);
void CmdEffectLS_TransReSize(ScriptContext& context);

// Animation-frame loads: one frame of an animation file as a still picture
// (ani_frame_load.cpp).
void CmdLoadOBJAniFrame(ScriptContext& context);
void CmdLoadOBJAniFrameTrans(ScriptContext& context);
void CmdLoadOBJAniFrameTransEx(ScriptContext& context);

// Program effects (prog_effect.cpp).
void CmdProgEFON(ScriptContext& context);
void CmdProgEFGroupON(ScriptContext& context);
// An effect can hold things that belong to others, and ending it gives those holds back to their
// owners. EndAllProgramEffects promises the same result for all effects, but under RenderLock and
// without waiting for the frame, so a new kind of hold must be released on both paths.
void CmdProgEFOFF(ScriptContext& context);
void CmdProgEFSetMsk(ScriptContext& context);
void CmdProgEFSetMskPos(ScriptContext& context);
void CmdProgEFSetAlpha(ScriptContext& context);
void CmdProgEFSetMskMove(ScriptContext& context);
void CmdProgEFSetAlphaFade(ScriptContext& context);
void CmdProgEFCount(ScriptContext& context);
void CmdProgEFWait(ScriptContext& context);
// Ends every program effect as ProgEFOFF does, its holds given back to
// their owners, without waiting for the frame. Under RenderLock.
void EndAllProgramEffects();

// Backlog (backlog.cpp).
void CmdStartBakLog(ScriptContext& context);
void CmdEndBakLog(ScriptContext& context);
void CmdBakLogName(ScriptContext& context);
void CmdBakLogText(ScriptContext& context);
void CmdBakLogKoe(ScriptContext& context);
void CmdBakLogTxtPosX(ScriptContext& context);
void CmdBakLogTxtPosY(ScriptContext& context);
void CmdBakLogTxtLimitLR(ScriptContext& context);
void CmdBakLogNextLine(ScriptContext& context);
void CmdBakLogGetTxtPos(ScriptContext& context);
void CmdBakLogKazu(ScriptContext& context);
void CmdBakLogChk(ScriptContext& context);
void CmdBakLogNameChk(ScriptContext& context);
void CmdBakLogKoeChk(ScriptContext& context);
void CmdBakLogReset(ScriptContext& context);
// The backlog has its own pair of these settings beside CmdSetKaigyouToFont and
// CmdSetKaigyouToPixel of the message window. They are separate opcodes with separate handlers.
void CmdBakLogSetKaigyouToFont(ScriptContext& context);
void CmdBakLogSetKaigyouToPixel(ScriptContext& context);
void CmdDBakLogShadow(ScriptContext& context);
void CmdBakLogONOFF(ScriptContext& context);

// Extended choices (choice_ex.cpp).
void CmdSelEXSet(ScriptContext& context);
void CmdSelEXPulsSet(ScriptContext& context);
void CmdSelEXPulsReSet(ScriptContext& context);
// The extended choices move between rows by the same RowAfterArrowKeys as SEL. With last = 3, up
// from row 0 or from kNoRow gives 3, down from row 3 or from kNoRow gives 0, and down from 1 gives
// 2. The value kNoRow must be told apart from a real row before it is used as an index.
void CmdSelEXLoop(ScriptContext& context);
void CmdSelEXEnd(ScriptContext& context);
void CmdDSelEXShow(ScriptContext& context);

// Text objects (text_objects.cpp).
void CmdTextOBJ(ScriptContext& context);
void CmdTextCGB(ScriptContext& context);
// Text, extended text and numbers each come as an OBJ and a CGB handler, so a change to how one of
// them is drawn concerns two commands.
void CmdTextOBJEx(ScriptContext& context);
void CmdTextCGBEx(ScriptContext& context);
void CmdNumOBJ(ScriptContext& context);
void CmdNumCGB(ScriptContext& context);

// Buttons (button.cpp).
void CmdSetButtonRect(ScriptContext& context);
void CmdSetButtonOBJ(ScriptContext& context);
void CmdSetButtonOrgData(ScriptContext& context);
void CmdSetButtonChain(ScriptContext& context);
void CmdReleaseButtonChain(ScriptContext& context);
void CmdSelectButton(ScriptContext& context);
void CmdReleaseButton(ScriptContext& context);
// ReleaseButton, ReleaseButtonAll and StopButton each have a NoReset twin under an opcode of its
// own.
void CmdReleaseButtonNoReset(ScriptContext& context);
void CmdReleaseButtonAll(ScriptContext& context);
void CmdReleaseButtonAllNoReset(ScriptContext& context);
void CmdStopButton(ScriptContext& context);
void CmdStopButtonNoReset(ScriptContext& context);
void CmdButtonPush(ScriptContext& context);
void CmdButtonPop(ScriptContext& context);
// Buttons have the same three stack commands as key input: push, pop and release of the stack. The
// two sets are separate commands, so a script that saves both has to issue both pushes and both
// pops.
void CmdReleaseButtonStack(ScriptContext& context);
void CmdSetButtonUpDown(ScriptContext& context);
void CmdButtonInputOneLock(ScriptContext& context);

// Processes (process.cpp).
void CmdSubProcLabel(ScriptContext& context);
void CmdSubProc(ScriptContext& context);
void CmdReleaseProc(ScriptContext& context);
void CmdReleaseProcToNo(ScriptContext& context);
void CmdGetProcOrgData(ScriptContext& context);
void CmdLockProc(ScriptContext& context);
void CmdProcPriorityON(ScriptContext& context);
void CmdProcPriorityOFF(ScriptContext& context);
void CmdMacroPriority_Set(ScriptContext& context);
void CmdMacroPriority(ScriptContext& context);
void CmdInProcCallLabel(ScriptContext& context);
void CmdInProcCall(ScriptContext& context);
// Unlike InProcCall, the jump into a process is declared in the Label form alone.
void CmdInProcJumpLabel(ScriptContext& context);
// SetKeyInputJump 0x0A78: the label-less jump request.
void CmdSetKeyInputJumpRequest(ScriptContext& context);
void CmdLoadInsCallLock(ScriptContext& context);

// Animation-file playback (ani_move.cpp).
void CmdAniMovePlay(ScriptContext& context);
void CmdAniMoveListPlay(ScriptContext& context);
void CmdAniMoveListPlayTrans(ScriptContext& context);
void CmdD_AniMovePlayControl(ScriptContext& context);
void CmdAniMovePlayTrans(ScriptContext& context);
void CmdAniMoveTrans(ScriptContext& context);
void CmdAniMoveStop(ScriptContext& context);
void CmdAniMoveLoop(ScriptContext& context);
void CmdAniMoveSkipONOFF(ScriptContext& context);
void CmdAniMoveSpeedPuls(ScriptContext& context);
void CmdAniMoveSpeedXX(ScriptContext& context);
void CmdAniMovePlayCheck(ScriptContext& context);
void CmdAniMoveWait(ScriptContext& context);
// The animation waits repeat the pattern of the general waits: plain and Input, each with a
// NotSkip twin. The audio waits have the same four forms.
void CmdAniMoveWaitNotSkip(ScriptContext& context);
void CmdAniMoveWaitInput(ScriptContext& context);
void CmdAniMoveWaitInputNotSkip(ScriptContext& context);

// Audio: plays, stops, channel settings, voices, voice links and waits
// (audio.cpp).
void CmdAudioPlay(ScriptContext& context);
void CmdAudioStop(ScriptContext& context);
void CmdAudioPlayChk(ScriptContext& context);
void CmdAudioVolume(ScriptContext& context);
void CmdAudioVolumeMain(ScriptContext& context);
void CmdAudioRepeat(ScriptContext& context);
void CmdAudioFadeTime(ScriptContext& context);
void CmdAudioFadeInTime(ScriptContext& context);
void CmdAudioFadeOutTime(ScriptContext& context);
void CmdAudioFadeMode(ScriptContext& context);
void CmdAudioCrossFadeINVolume(ScriptContext& context);
void CmdAudioSetParmBGM(ScriptContext& context);
void CmdAudioSetParmSE(ScriptContext& context);
void CmdAudioSetParmKOE(ScriptContext& context);
void CmdBgmPlay(ScriptContext& context);
void CmdBgmStop(ScriptContext& context);
void CmdKoePlay(ScriptContext& context);
void CmdKoePlayTest(ScriptContext& context);
void CmdKoeRepeat(ScriptContext& context);
void CmdKoeStop(ScriptContext& context);
void CmdKoeStopTest(ScriptContext& context);
void CmdKoeVolume(ScriptContext& context);
void CmdKoeStopR(ScriptContext& context);
void CmdAudioWait(ScriptContext& context);
void CmdAudioWaitNotSkip(ScriptContext& context);
void CmdAudioWaitInput(ScriptContext& context);
void CmdAudioWaitInputNotSkip(ScriptContext& context);
void CmdVoiceLinkSet(ScriptContext& context);
void CmdVoiceLinkRelease(ScriptContext& context);
void CmdVoiceLinkSetVolume(ScriptContext& context);
// Text-input boxes and the font list (text_boxes.cpp).
void CmdSetTextBox(ScriptContext& context);
void CmdSetTextBoxEx(ScriptContext& context);
void CmdReleaseTextBox(ScriptContext& context);
void CmdSetFontBox(ScriptContext& context);
void CmdReleaseFontBox(ScriptContext& context);
// Frame-table animation (ani_pat.cpp).
void CmdSetAniPat(ScriptContext& context);
// Frame-table animation is a different mechanism from the animation-file playback of ani_move.cpp.
// Each has its own commands to start and to end it.
void CmdSetAniPatEx(ScriptContext& context);
void CmdReleaseAniPat(ScriptContext& context);
void CmdInitAni(ScriptContext& context);
void CmdSetAniPlay(ScriptContext& context);
// Movies (video.cpp).
void CmdPlayVideo(ScriptContext& context);
void CmdPlayVideoPos(ScriptContext& context);
void CmdReleaseVideo(ScriptContext& context);
void CmdVideoWait(ScriptContext& context);
// Movies have the plain wait and this NotSkip twin, but no Input pair as animations and audio do.
void CmdVideoWaitNotSkip(ScriptContext& context);
void CmdSetVideoVolume(ScriptContext& context);
void CmdGetVideoPlayMode(ScriptContext& context);
