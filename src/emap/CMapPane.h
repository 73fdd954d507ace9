#pragma once

#include <QFrame>
#include <QString>
#include <memory>
#include <mutex>

#include "media/AsyncRecorder.h"
#include "media/LatenessGate.h"
#include "media/PaneSoundSink.h"

class CPane;
class ViewContext;
class QLabel;
class QSizeGrip;
class QTimer;
class QToolButton;

// A small live video window on a map: one camera of one server in a video
// pane fed by the live connection, with a caption bar ("<server> - <camera>",
// the AVI, BMP and sound buttons, maximise and close), moved by dragging the
// caption bar and sized by the grip at its corner. It keeps its place in the
// map picture's pixels; the map frame puts it there at every paint.
//
// Threads: the user-interface thread, except `putFrame`, which the map
// frame calls from the live connection's thread while it holds the map
// frame's lock (the window cannot go meanwhile).
class CMapPane : public QFrame {
    Q_OBJECT

  public:
    static constexpr int kWidth = 352;
    static constexpr int kBarHeight = 26;
    static constexpr int kPalHeight = 288;
    static constexpr int kNtscHeight = 240;

    // `pal`: the recorder's video standard (picture 288 high, else 240).
    CMapPane(ViewContext& main, int entryId, int channel, bool pal, QWidget* parent);
    ~CMapPane() override;

    int entryId() const { return entryId_; }
    int channel() const { return channel_; }  // 0-based
    CPane& pane() const { return *pane_; }

    // The live connection's thread, under the map frame's lock: hands the
    // frame to the video pane (frames that fall too far behind wait for the
    // next key frame).
    void putFrame(uint16_t codec, const CDataHdr& header, uint8_t* payload, size_t size);

    // The caption: "<server> - <camera>"; the pane's camera name; its
    // disabled and hidden marks and the buttons' enabling.
    void setCaption(const QString& server, const QString& camera);
    void setCameraState(bool loggedIn, bool mayView, bool enabled, bool hasSound);
    QString caption() const;

    // Where the window's top-left corner lies in the map picture.
    QPoint picturePosition() const { return picturePos_; }
    void setPicturePosition(const QPoint& p) { picturePos_ = p; }

    bool isMaximised() const { return maximised_; }
    void setMaximised(bool on);

    // Sound: this window is the one whose sound is heard (with the main
    // window's switch on and its map frame active).
    bool isSounding() const { return sounding_; }
    void setSounding(bool on);
    void setSoundHeard(bool heard);
    void setModel(int model);

    void setSelected(bool on);
    bool isSelected() const { return selected_; }

    // BMP and AVI of the window's picture, with the live view's messages.
    void snapshot();
    void toggleRecording();
    bool isRecording() const { return recording_; }
    // Finishes a recording (before the window goes) and closes the frame
    // path: later frames are not shown.
    void shutDown();

  signals:
    void closeRequested(CMapPane* window);
    void soundRequested(CMapPane* window, bool on);
    void maximiseChanged(CMapPane* window, bool maximised);
    void selectRequested(CMapPane* window);
    // Moved or resized by the user (the frame records the new place).
    void moved(CMapPane* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void inform(const QString& text);
    void checkRecording();
    void updateButtons();

    ViewContext& main_;
    const int entryId_;
    const int channel_;
    QWidget* bar_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* aviButton_ = nullptr;
    QToolButton* bmpButton_ = nullptr;
    QToolButton* soundButton_ = nullptr;
    QToolButton* maxButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QSizeGrip* grip_ = nullptr;
    CPane* pane_ = nullptr;
    media::PaneSoundSink soundSink_;
    media::AsyncRecorder recorder_;  // writes the file on its own thread
    QTimer* recordingWatch_ = nullptr;
    media::LatenessGate gate_;  // used by the delivering thread, under the map frame's lock

    // User-interface thread only.
    QPoint picturePos_;
    bool maximised_ = false;
    QRect normalGeometry_;
    bool sounding_ = false;
    bool selected_ = false;
    bool recording_ = false;
    std::string recordingPath_;  // the file of the running recording
    bool loggedIn_ = false;
    bool mayView_ = true;
    bool enabled_ = true;
    bool hasSound_ = false;
    QPoint dragFrom_;
    bool draggingBar_ = false;
};
