/*
 * Puts a toolbar above a grid of video panes and runs it as one live or search view, turning
 * clicks, keys, menu commands and drops into layout changes, recorder requests or signals for the
 * owner. Incoming frames take a separate path: live ones pass per-pane gates, and the admitted
 * ones go to the pane's frame path, which shares one sound sink and one recorder with the other
 * panes. Commands act on the selected pane, so selection comes first, and the view's kind decides
 * which recorder answers for a pane. Closing ends playback, then recording, then the frame paths.
 */
#include "display/CVeyraPane.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

#include "config/Config.h"
#include "display/CPane.h"
#include "display/CPaneLayoutMgr.h"
#include "display/CPaneMgr.h"
#include "display/PaneMenuRules.h"
#include "display/SearchPlayback.h"
#include "display/ViewContext.h"
#include "display/ViewCapture.h"
#include "display/ViewTable.h"
#include "protocol/ServerModel.h"
#include "model/PaneOptions.h"
#include "model/ServerEntry.h"
#include "model/ServerItemDrag.h"
#include "ui/Prompt.h"

namespace {

// The lowest byte is red, then green, then blue, and the top byte is ignored: 0x00FF8040 gives red
// 0x40, green 0x80, blue 0xFF.
QColor colorOf(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CVeyraPane::CVeyraPane(Kind kind, ViewContext& context, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      context_(context),
      customLayouts_(std::make_unique<CPaneLayoutMgr>()),
      soundSink_(context.soundOutput()),
      capture_(std::make_unique<ViewCapture>(*this, context)),
      cameras_(*this, context) {
    setAccessibleName(kind == Kind::kLive ? QStringLiteral("Live view") : QStringLiteral("Search view"));
    setFocusPolicy(Qt::StrongFocus);
    paneMgr_ = new CPaneMgr(context.paneOptions().useDirectDraw, this);
    paneMgr_->setMaximumGrid(8);
    paneMgr_->setSelectable(true);
    // The result is not tested: a failed load leaves an empty list, and the view then offers the N
    // x N grids alone.
    customLayouts_->load(context.customLayoutsFile());
    paneMgr_->setCustomLayouts(customLayouts_.get());
    for (int i = 0; i < kPanes; ++i) {
        CPane* p = paneMgr_->pane(i);
        // The panes share one sink and one recorder, so choosing the pane that is heard or
        // recorded needs no rewiring of the panes.
        p->setFrameSinks(&soundSink_, &capture_->recorder());
        // The view is the one stop of Tab and F6: its panes take the focus
        // from it (and by a click), not one Tab each.
        p->setFocusPolicy(Qt::ClickFocus);
        p->framePath().setDeinterlace(context.paneOptions().deinterlace);
    }
    // Needs the custom layouts loaded, because their names fill the list box, and must come before
    // the first updatePageLabel(), which writes to the label made here.
    buildToolbar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(paneMgr_, 1);
    applyOptions();

    connect(paneMgr_, &CPaneMgr::paneClicked, this, &CVeyraPane::paneClicked);
    connect(paneMgr_, &CPaneMgr::paneDoubleClicked, this, &CVeyraPane::paneDoubleClicked);
    connect(paneMgr_, &CPaneMgr::paneContextMenu, this, &CVeyraPane::showContextMenu);
    connect(paneMgr_, &CPaneMgr::layoutChanged, this, &CVeyraPane::updatePageLabel);
    // The signal connected above comes only with a change of layout or page, so the first text has
    // to be set by hand.
    updatePageLabel();

    setAcceptDrops(kind == Kind::kLive);
    connect(capture_.get(), &ViewCapture::recordingFailed, this, &CVeyraPane::recordingFailed);
}

// Closing in the destructor body ends playback and recording while the members they use still
// exist.
CVeyraPane::~CVeyraPane() { closeView(); }

// Null for an index outside 0..kPanes - 1, so the -1 that selectedPaneIndex() or paneAt() gives
// for "none" may be passed in.
CPane* CVeyraPane::pane(int index) const {
    return index >= 0 && index < kPanes ? paneMgr_->pane(index) : nullptr;
}

void CVeyraPane::buildToolbar() {
    toolbar_ = new QToolBar(QStringLiteral("Layout"), this);
    toolbar_->setAccessibleName(QStringLiteral("Layout"));
    toolbar_->setIconSize(QSize(16, 16));
    for (int n = 1; n <= 8; ++n) {
        const QString text = QStringLiteral("%1x%1").arg(n);
        QAction* a = toolbar_->addAction(text, this, [this, n] { setGridLayout(n); });
        a->setToolTip(QStringLiteral("Show %1 x %1 panes").arg(n));
        layoutActions_[size_t(n - 1)] = a;
    }
    toolbar_->addSeparator();
    toolbar_->addAction(QStringLiteral("Previous page"), this, [this] { paneMgr_->previousPage(); });
    toolbar_->addAction(QStringLiteral("Next page"), this, [this] { paneMgr_->nextPage(); });
    // Which page shows, of how many.
    pageLabel_ = new QLabel(toolbar_);
    // Sized for two-digit numbers, so that going from page 9 to page 10 does not shift the tools
    // to its right.
    pageLabel_->setMinimumWidth(pageLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Page 00/00")) + 8);
    pageLabel_->setAlignment(Qt::AlignCenter);
    toolbar_->addWidget(pageLabel_);
    toolbar_->addSeparator();
    layoutList_ = new QComboBox(toolbar_);
    layoutList_->setAccessibleName(QStringLiteral("Custom layout"));
    layoutList_->setToolTip(QStringLiteral("Custom layout"));
    // The blank first item stands for "no custom layout", so item i is custom layout i - 1.
    // setGridLayout() and layoutChosen() both rely on this offset.
    layoutList_->addItem(QString());
    for (const CustomPaneLayout& l : customLayouts_->layouts())
        layoutList_->addItem(fromStd(l.name));
    // With the blank item alone the count is 1 and there is nothing to choose.
    layoutList_->setEnabled(layoutList_->count() > 1);
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex(0) in
    // setGridLayout() does not come back into layoutChosen().
    connect(layoutList_, &QComboBox::activated, this, &CVeyraPane::layoutChosen);
    toolbar_->addWidget(layoutList_);
    toolbar_->addSeparator();
    toolbar_->addAction(QStringLiteral("BMP"), this, &CVeyraPane::snapshot)
        ->setToolTip(QStringLiteral("Save the selected pane's picture as BMP"));
    toolbar_->addAction(QStringLiteral("AVI"), this, &CVeyraPane::toggleRecording)
        ->setToolTip(QStringLiteral("Start or stop recording the selected pane to AVI"));
    // A search view has no such button and fullAction_ stays null there, which is why
    // setMonitorIndex() tests it.
    if (kind_ == Kind::kLive) {
        fullAction_ = toolbar_->addAction(QStringLiteral("Full"), this,
                                          [this] { emit fullScreenRequested(); });
        fullAction_->setToolTip(QStringLiteral("Full screen"));
        fullAction_->setEnabled(monitorIndex_ < 0);
    }
}

void CVeyraPane::setMonitorIndex(int index) {
    monitorIndex_ = index;
    if (fullAction_) fullAction_->setEnabled(index < 0);
}

// The limit switches off buttons only in a search view: with 4, 1x1 to 4x4 stay enabled and 5x5 to
// 8x8 do not. The page label is refreshed too, since no layoutChanged need follow.
void CVeyraPane::setMaximumGrid(int grid) {
    paneMgr_->setMaximumGrid(grid);
    updatePageLabel();
    for (int n = 1; n <= 8; ++n)
        layoutActions_[size_t(n - 1)]->setEnabled(kind_ == Kind::kLive ||
                                                  paneMgr_->maximumGrid() >= n);
}

void CVeyraPane::updatePageLabel() {
    const QString text =
        QStringLiteral("Page %1/%2").arg(paneMgr_->pageNumber()).arg(paneMgr_->pageCount());
    pageLabel_->setText(text);
    pageLabel_->setAccessibleName(text);
}

// The -1 lets the pane manager decide where to start: choosing the grid already shown pages on,
// while another grid starts at pane 0. In a search view a grid above the limit is dropped before
// anything changes, the list box included.
void CVeyraPane::setGridLayout(int n) {
    if (kind_ == Kind::kSearch && n > paneMgr_->maximumGrid()) return;
    layoutList_->setCurrentIndex(0);
    paneMgr_->setLayout(n, -1);
}

// Item 0 is the blank one and changes nothing. Item 3 gives layout value 11, which is custom
// layout 2, the third in the list.
void CVeyraPane::layoutChosen(int index) {
    if (index <= 0) return;
    paneMgr_->setLayout(8 + index, 0);  // custom layout k (0-based) is 9 + k
}

void CVeyraPane::setFullScreenLook(bool on) {
    if (on) {
        // isHidden() tells whether the toolbar itself was hidden. isVisible() would also be false
        // while the window around it is not shown, and the toolbar would then stay away after full
        // screen.
        toolbarBeforeFullScreen_ = !toolbar_->isHidden();
        toolbar_->hide();
    } else {
        toolbar_->setVisible(toolbarBeforeFullScreen_);
    }
}

// A search view takes only the name colour from the options; the three show switches are applied
// to live views alone.
void CVeyraPane::applyOptions() {
    const model::PaneOptions& o = context_.paneOptions();
    paneMgr_->setCameraNameColor(colorOf(o.cameraNameColor));
    if (kind_ == Kind::kLive) {
        paneMgr_->setShowCameraName(o.showCameraName);
        paneMgr_->setShowEvent(o.showEvent);
        paneMgr_->setShowDateTime(o.showDateTime);
    }
}

// ---------------------------------------------------------------- frames

namespace {
// One observer serves all views. As a local static it is built at first use, whatever the order in
// which other files' globals start.
CVeyraPane::FrameObserver& frameObserver() {
    static CVeyraPane::FrameObserver observer;
    return observer;
}
}  // namespace

void CVeyraPane::setFrameObserver(FrameObserver observer) { frameObserver() = std::move(observer); }

// Returns kNotShown for a bad index or a frame the gates refuse; otherwise the frame path decides
// the outcome. The caller passes in its decode lock, which is handed on to the frame path. Frames
// of a search view skip both gates.
media::FrameOutcome CVeyraPane::putFrame(int paneIndex, uint16_t codec, const CDataHdr& header,
                                         uint8_t* payload, size_t size,
                                         std::unique_lock<media::DecodeMutex>& decodeHeld) {
    CPane* p = pane(paneIndex);
    if (!p) return media::FrameOutcome::kNotShown;
    // Read before decoding, so the observer is told the slot the view had when the frame arrived.
    const int slot = slot_;
    media::FrameOutcome outcome = media::FrameOutcome::kNotShown;
    bool admitted = true;
    if (kind_ == Kind::kLive) {
        Gate& g = gates_[paneIndex];
        // Each pane has its own lock, held for the gate decisions only and released before
        // decoding, so a slow decode does not hold up another thread at the gate.
        std::lock_guard<std::mutex> guard(g.lock);
        // The order matters: a frame refused here is never shown to the replay gate, whose state
        // therefore follows only frames that passed the first one.
        admitted = g.gate.admit(header.timeSeconds(), header.timeMicroseconds(), header.isKeyFrame());
        // A pane playing an instant replay does not show its live frames.
        if (admitted) admitted = replayGates_.admitLive(paneIndex, header.isKeyFrame());
    }
    if (admitted) outcome = p->framePath().putFrame(codec, header, payload, size, decodeHeld);
    // Refused frames are reported as well, with kNotShown; only a bad pane index returns before
    // this point.
    if (frameObserver()) frameObserver()(slot, paneIndex, header, outcome);
    return outcome;
}

// Replayed frames skip the live time gate, since their times lie apart from the live stream, and
// they are not reported to the frame observer.
media::FrameOutcome CVeyraPane::putReplayFrame(int paneIndex, uint16_t codec,
                                               const CDataHdr& header, uint8_t* payload,
                                               size_t size,
                                               std::unique_lock<media::DecodeMutex>& decodeHeld) {
    CPane* p = pane(paneIndex);
    if (!p || !replayGates_.admitReplay(paneIndex)) return media::FrameOutcome::kNotShown;
    return p->framePath().putFrame(codec, header, payload, size, decodeHeld);
}

// For callers that do not hold the decode lock: it is taken here and kept in a local until
// putFrame() has returned.
media::FrameOutcome CVeyraPane::putPlaybackFrame(int paneIndex, uint16_t codec,
                                                 const CDataHdr& header, uint8_t* payload,
                                                 size_t size) {
    std::unique_lock<media::DecodeMutex> decodeHeld(media::decodeLock());
    return putFrame(paneIndex, codec, header, payload, size, decodeHeld);
}

// The new id is stored first, so while the old playback is destroyed by the assignment,
// recorderOf() already answers with the new recorder. A null playback just ends the old one.
void CVeyraPane::setSearchPlayback(int entryId, std::unique_ptr<SearchPlayback> playback) {
    searchEntryId_ = entryId;
    playback_ = std::move(playback);
}

// ---------------------------------------------------------------- cameras, layout files

model::ServerEntry* CVeyraPane::entryOfPane(int paneIndex) const {
    return cameras_.entryOfPane(paneIndex);
}

void CVeyraPane::loadLayoutCommand() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open layout file..."), fromStd(context_.captureFolder()),
        QStringLiteral("Layout Files(*.txt)"));
    // An empty path means the dialog was cancelled, which is not an error and gives no message.
    if (path.isEmpty()) return;
    QString error;
    if (!cameras_.loadLayoutFile(path, &error)) inform(error);
}

void CVeyraPane::saveLayoutCommand() {
    bool any = false;
    // The loop stops at the first pane with a camera, so a later empty pane cannot set the flag
    // back to false.
    for (int i = 0; i < kPanes && !any; ++i) any = pane(i)->cameraAssigned();
    if (!any) {
        inform(QStringLiteral("Does not has any connected camera on pane\n"));
        return;
    }
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Saving layout file..."),
                                                fromStd(context_.captureFolder()),
                                                QStringLiteral("Layout Files(*.txt)"));
    if (path.isEmpty()) return;
    // "wall" becomes "wall.txt", while "WALL.TXT" is kept as typed.
    if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) path += QStringLiteral(".txt");
    QString why;
    if (!cameras_.saveLayoutFile(path, &why))
        inform(QStringLiteral("Failed to save '%1': %2").arg(path, why));
}

// ---------------------------------------------------------------- selection, sound

int CVeyraPane::selectedPaneIndex() const {
    CPane* p = paneMgr_->selectedPane();
    return p ? p->paneIndex() : -1;
}

// Leaves exactly this pane selected; an index out of range changes nothing and emits nothing. Only
// panes whose state differs are repainted: moving from pane 3 to pane 5 redraws those two.
void CVeyraPane::selectPane(int paneIndex) {
    CPane* p = pane(paneIndex);
    if (!p) return;
    for (int i = 0; i < kPanes; ++i) {
        CPane* other = pane(i);
        if (other->isSelected() != (i == paneIndex)) {
            other->setSelected(i == paneIndex);
            other->update();
        }
    }
    lastSelected_ = paneIndex;
    emit paneActivated(slot_, paneIndex);
}

void CVeyraPane::paneClicked(int paneIndex) {
    // Read back from the pane manager instead of taken from paneIndex, so it is -1 when the click
    // left no pane selected.
    lastSelected_ = selectedPaneIndex();
    emit paneActivated(slot_, paneIndex);
    // The mouse reason makes focusInEvent() return early, so the focus stays on the view and is
    // not passed on to a pane.
    setFocus(Qt::MouseFocusReason);
}

// Toggles between one pane and the grid. In 3x3, pane 6 opens alone with setLayout(1, 6); the next
// double click goes back to the previous layout from pane 0, not from the page that was showing.
// The Enter key comes here too.
void CVeyraPane::paneDoubleClicked(int paneIndex) {
    if (paneMgr_->layout() == 1)
        paneMgr_->setLayout(paneMgr_->previousLayout(), 0);
    else
        paneMgr_->setLayout(1, paneIndex);
}

// -1 means no pane. The sink's model is changed only when the pane has a recorder; otherwise it
// keeps the last one.
void CVeyraPane::setAudioPane(int paneIndex) {
    audioPane_ = paneIndex;
    soundSink_.setAudioPane(paneIndex);
    if (model::ServerEntry* entry = recorderOf(paneIndex))
        soundSink_.setModel(static_cast<int>(entry->session().serverInfo().modelCode));
    if (playback_) playback_->audioPaneChanged(paneIndex);
    updateAudioMarks();
}

// Leaves audioPane_ alone, so switching the sound off and on again returns to the same pane.
void CVeyraPane::setSoundState(bool on) {
    soundOn_ = on;
    soundSink_.setSoundOn(on);
    updateAudioMarks();
}

void CVeyraPane::updateAudioMarks() {
    for (int i = 0; i < kPanes; ++i) {
        CPane* p = pane(i);
        // At most one pane can match, and none while audioPane_ is -1.
        const bool mark = soundOn_ && i == audioPane_;
        if (p->audioMark() != mark) {
            p->setAudioMark(mark);
            p->update();
        }
    }
}

// Tells whether audioOn() may choose the pane. It first finds the recorder's channel for the pane,
// which depends on the kind of view, then applies the rule for the recorder's model to that
// channel's settings.
bool CVeyraPane::paneHasSound(int paneIndex) const {
    CPane* p = pane(paneIndex);
    model::ServerEntry* entry = recorderOf(paneIndex);
    if (!p || !entry || !entry->isLoggedIn()) return false;
    int channel = 0;
    if (kind_ == Kind::kSearch) {
        // A played pane shows the channel of its index, while playback runs
        // forward.
        if (!playback_ || !playback_->soundAllowed() || p->cameraHidden()) return false;
        if (paneIndex >= entry->session().cameraCount()) return false;
        channel = paneIndex;
    } else {
        if (!p->binding() || !p->cameraAssigned() || p->cameraHidden()) return false;
        // Camera numbers in a binding start at 1 and channels at 0: camera 5 is channel 4.
        channel = p->binding()->camera - 1;
    }
    const uint32_t model = entry->session().serverInfo().modelCode;
    const SocketClient* command = entry->session().command();
    if (!command) return false;
    // Held in a local because the camera pointer below is obtained from it and is used until the
    // end of the method.
    const DVR::Config config = command->configuration();
    const DVR::Camera* camera = config.camera(channel);
    // Models 1 to 3 decide by the camera's own switch in both kinds of view, so this test has to
    // stand before the search view's general yes.
    if (model >= 1 && model <= 3) return camera && camera->audioEnable;
    if (kind_ == Kind::kSearch) return true;
    if (model >= 4 && model <= 9) {
        const int inputs = entry->session().counts().audioChannels;
        // With 4 audio inputs, channels 0 to 3 have sound; -1 and 4 do not.
        return camera && camera->audioChannel >= 0 && camera->audioChannel < inputs;
    }
    return true;
}

void CVeyraPane::audioOn() {
    const int index = selectedPaneIndex();
    if (index < 0 || !paneHasSound(index)) return;
    setAudioPane(index);
    // The pane is set before the sound is asked for, so the sink already knows whom to play.
    // soundOn_ itself changes only through setSoundState().
    context_.setSound(slot_, true);
}

void CVeyraPane::audioOff() {
    setAudioPane(-1);
    context_.setSound(slot_, false);
}

// ---------------------------------------------------------------- live requests

void CVeyraPane::liveStart() {
    const int index = selectedPaneIndex();
    model::ServerEntry* entry = entryOfPane(index);
    if (!entry || !entry->session().command()) return;
    // An entry for the pane is taken to mean that the pane exists and has a binding; neither is
    // tested again here, in liveStop() or in the context menu.
    const int camera = pane(index)->binding()->camera;
    if (pane(index)->cameraHidden()) return;
    entry->session().command()->sendLiveStart(static_cast<uint8_t>(camera));
    if (index == audioPane_) context_.setSound(slot_, true);
}

// Unlike liveStart(), this also works on a hidden camera. audioPane_ is kept when the sound goes
// off, so a later start of the same pane turns it on again.
void CVeyraPane::liveStop() {
    const int index = selectedPaneIndex();
    model::ServerEntry* entry = entryOfPane(index);
    if (!entry || !entry->session().command()) return;
    entry->session().command()->sendLiveStop(static_cast<uint8_t>(pane(index)->binding()->camera));
    if (index == audioPane_ && soundOn_) context_.setSound(slot_, false);
}

void CVeyraPane::toggleDeinterlace() {
    const bool on = !context_.paneOptions().deinterlace;
    // The panes are switched only after the option has been stored; if that fails, none of them
    // changes.
    if (!context_.setDeinterlace(on)) {
        inform(QStringLiteral("Failed to save the options file."));
        return;
    }
    for (int i = 0; i < kPanes; ++i) pane(i)->framePath().setDeinterlace(on);
}

// ---------------------------------------------------------------- snapshot, recording

model::ServerEntry* CVeyraPane::recorderOf(int paneIndex) const {
    // All panes of a search view belong to one recorder, so the index is ignored there; in a live
    // view each pane may have its own.
    if (kind_ == Kind::kSearch) return context_.entryById(searchEntryId_);
    return entryOfPane(paneIndex);
}

int CVeyraPane::recordingPane() const { return capture_->recordingPane(); }

void CVeyraPane::snapshot() { capture_->snapshot(); }

void CVeyraPane::toggleRecording() { capture_->toggleRecording(); }

bool CVeyraPane::stopRecording(bool report) { return capture_->stopRecording(report); }

void CVeyraPane::closeView() {
    if (!paneMgr_) return;
    // Playback first: no frame reaches a pane once it has ended.
    playback_.reset();
    // Recording ends before the frame paths that feed the recorder are closed. With false, no
    // report is asked for, which suits a view that is going away.
    stopRecording(false);
    for (int i = 0; i < kPanes; ++i)
        if (CPane* p = pane(i)) p->framePath().close();
}

// ---------------------------------------------------------------- menus and keys

void CVeyraPane::showContextMenu(int paneIndex, const QPoint& globalPos) {
    // The menu's commands work on the selected pane, so the pane under the pointer must be
    // selected before the menu is filled.
    if (pane(paneIndex) && !pane(paneIndex)->isSelected()) selectPane(paneIndex);
    QMenu menu(this);
    fillContextMenu(&menu);
    // exec() returns only when the menu has closed, so the menu can live on the stack and take its
    // actions and submenus with it.
    menu.exec(globalPos);
}

// Gathers the facts about the selected pane, lets PaneMenuRules turn them into what is allowed,
// then adds the items. The enabled and checked states are those of this moment, so the menu has to
// be filled anew each time it opens.
void CVeyraPane::fillContextMenu(QMenu* target) {
    QMenu& menu = *target;
    menu.setAccessibleName(QStringLiteral("Pane menu"));
    const int selected = selectedPaneIndex();
    model::ServerEntry* entry = entryOfPane(selected);
    display::PaneMenuRules::Facts facts;
    facts.searchView = kind_ == Kind::kSearch;
    facts.monitorIndex = monitorIndex_;
    facts.fullScreen = window() && window()->isFullScreen();
    facts.loggedIn = entry && entry->isLoggedIn();
    facts.hidden = entry && pane(selected)->cameraHidden();
    if (entry && entry->session().command())
        facts.liveRequested = entry->session().command()->isLiveRequested(pane(selected)->binding()->camera);
    const display::PaneMenuRules rules = display::PaneMenuRules::evaluate(facts);

    QMenu* layouts = menu.addMenu(QStringLiteral("Grid"));
    for (int n = 1; n <= 8; ++n)
        layouts->addAction(QStringLiteral("%1x%1").arg(n), this, [this, n] { setGridLayout(n); })
            ->setEnabled(kind_ == Kind::kLive || paneMgr_->maximumGrid() >= n);
    layouts->addSeparator();
    layouts->addAction(QStringLiteral("Previous page"), this, [this] { paneMgr_->previousPage(); });
    layouts->addAction(QStringLiteral("Next page"), this, [this] { paneMgr_->nextPage(); });
    if (rules.paneSubmenu) {
        QMenu* paneMenu = menu.addMenu(QStringLiteral("Pane"));
        context_.fillPaneSubmenu(paneMenu);
    }
    QAction* full = menu.addAction(QStringLiteral("Full"), this, [this] { emit fullScreenRequested(); });
    full->setEnabled(rules.fullScreen);
    QAction* toolbar = menu.addAction(QStringLiteral("Show Layout Toolbar"), this,
                                      [this] { toolbar_->setVisible(!toolbar_->isVisible()); });
    // The check mark only displays the state; the action flips the toolbar's actual visibility and
    // does not read the mark.
    toolbar->setCheckable(true);
    toolbar->setChecked(toolbar_->isVisible());
    QMenu* screen = menu.addMenu(QStringLiteral("Screen"));
    screen->addAction(QStringLiteral("Full"), this, [this] { paneMgr_->setScreenMode(2); });
    screen->addAction(QStringLiteral("Original"), this, [this] { paneMgr_->setScreenMode(3); });

    QMenu* live = menu.addMenu(QStringLiteral("Live"));
    live->addAction(QStringLiteral("Start"), this, &CVeyraPane::liveStart)->setEnabled(rules.liveStart);
    live->addAction(QStringLiteral("Stop"), this, &CVeyraPane::liveStop)->setEnabled(rules.liveStop);
    QMenu* audio = menu.addMenu(QStringLiteral("Audio"));
    QAction* on = audio->addAction(QStringLiteral("On"), this, &CVeyraPane::audioOn);
    on->setEnabled(selected >= 0 && paneHasSound(selected));
    on->setCheckable(true);
    on->setChecked(selected >= 0 && pane(selected)->audioMark());
    audio->addAction(QStringLiteral("Off"), this, &CVeyraPane::audioOff);
    const bool deinterlace = context_.paneOptions().deinterlace;
    // The text names what a click will do and the mark shows what holds now: while deinterlacing
    // is on, the item reads "DeinterlaceOff" and is checked.
    QAction* di = menu.addAction(deinterlace ? QStringLiteral("DeinterlaceOff")
                                             : QStringLiteral("DeinterlaceOn"),
                                 this, &CVeyraPane::toggleDeinterlace);
    di->setCheckable(true);
    di->setChecked(deinterlace);
    if (selected >= 0) context_.extendPaneMenu(&menu, *this, selected);
    QMenu* save = menu.addMenu(QStringLiteral("Save"));
    save->addAction(QStringLiteral("BMP"), this, &CVeyraPane::snapshot);
    save->addAction(QStringLiteral("AVI"), this, &CVeyraPane::toggleRecording);
    QMenu* layoutFile = menu.addMenu(QStringLiteral("Layout"));
    layoutFile->addAction(QStringLiteral("Load"), this, &CVeyraPane::loadLayoutCommand);
    layoutFile->addAction(QStringLiteral("Save"), this, &CVeyraPane::saveLayoutCommand);
    menu.addSeparator();
    // Only asks for closing; whoever receives the signal finds the view by its slot.
    menu.addAction(QStringLiteral("Close"), this, [this] { emit closeRequested(slot_); })
        ->setEnabled(rules.close);
}

// Arrow keys and Home compute a target pane that is checked against the page below; the other
// handled keys act at once and return. In 4x4, Down from pane 5 goes to 9 and Up to 1, while Left
// from 4 goes to 3, the end of the row above.
void CVeyraPane::keyPressEvent(QKeyEvent* event) {
    const int current = selectedPaneIndex();
    const int first = paneMgr_->firstPane();
    const int size = paneMgr_->pageSize();
    const int layout = paneMgr_->layout();
    // A custom layout has no fixed number of columns, so there Up and Down move by one pane, like
    // Left and Right.
    const int columns = layout >= 1 && layout <= 8 ? layout : 1;
    int next = -1;
    switch (event->key()) {
        case Qt::Key_Left: next = current - 1; break;
        case Qt::Key_Right: next = current + 1; break;
        case Qt::Key_Up: next = current - columns; break;
        case Qt::Key_Down: next = current + columns; break;
        case Qt::Key_Home: next = first; break;
        case Qt::Key_PageDown: paneMgr_->nextPage(); return;
        case Qt::Key_PageUp: paneMgr_->previousPage(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current >= 0) paneDoubleClicked(current);
            return;
        case Qt::Key_Menu:
            if (current >= 0) {
                CPane* p = pane(current);
                // The keyboard gives no pointer position, so the menu opens at the middle of the
                // pane.
                showContextMenu(current, p->mapToGlobal(p->rect().center()));
            }
            return;
        default:
            if (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier) && current >= 0) {
                CPane* p = pane(current);
                showContextMenu(current, p->mapToGlobal(p->rect().center()));
                return;
            }
            QWidget::keyPressEvent(event);
            return;
    }
    // With nothing selected, any of the moving keys starts at the first pane of the page.
    if (current < 0) next = first;
    // Movement never turns the page: with panes 16 to 31 showing, Down from 30 in 4x4 would be 34
    // and is dropped. The kPanes test matters on a last page that is not full.
    if (next < first || next >= first + size || next >= kPanes) return;
    // Asked before selectPane(), whose signal may lead a receiver to move the focus. If the focus
    // was outside the view, it is left there.
    const bool focused = hasFocus() || isAncestorOf(QApplication::focusWidget());
    selectPane(next);
    // The keyboard's frame goes with the selection.
    if (focused) pane(next)->setFocus(Qt::TabFocusReason);
}

void CVeyraPane::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Reached by Tab or F6: the selected pane (or the page's first) takes it.
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason) return;
    // Without a selection the page's first pane only gets the focus; it is not selected by this.
    int index = selectedPaneIndex();
    if (index < 0) index = paneMgr_->firstPane();
    if (CPane* p = pane(index)) p->setFocus(event->reason());
}

void CVeyraPane::inform(const QString& text) { Prompt::current().inform(this, text); }

int CVeyraPane::paneAt(const QPoint& pos) const {
    // Pane geometry is relative to the pane manager, not to this view, so the toolbar's height
    // would shift the result without this mapping.
    const QPoint inManager = paneMgr_->mapFrom(this, pos);
    for (int i = paneMgr_->firstPane(); i < kPanes; ++i) {
        CPane* p = pane(i);
        // Panes off the page may still hold an old geometry, so only visible ones count. A point
        // on the toolbar or between panes gives -1.
        if (p->isVisible() && p->geometry().contains(inManager)) return i;
    }
    return -1;
}

// Qt sends moves and the drop only after the enter event was accepted, so the kind of view and the
// data format are checked here and not again later.
void CVeyraPane::dragEnterEvent(QDragEnterEvent* event) {
    if (kind_ == Kind::kLive && event->mimeData()->hasFormat(QString::fromLatin1(model::ServerItemDrag::kMime)))
        event->acceptProposedAction();
}

void CVeyraPane::dragMoveEvent(QDragMoveEvent* event) {
    if (paneAt(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The view assigns nothing itself: it passes on its slot, the pane and the undecoded item data.
void CVeyraPane::dropEvent(QDropEvent* event) {
    const int index = paneAt(event->position().toPoint());
    if (index < 0) return;
    event->acceptProposedAction();
    emit serverItemDropped(slot_, index, event->mimeData()->data(QString::fromLatin1(model::ServerItemDrag::kMime)));
}
