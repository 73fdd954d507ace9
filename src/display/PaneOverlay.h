#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

class QPainter;

namespace display {

// What a pane draws over its picture: grid lines, the selection and keyboard
// frames, the captions (camera name and event word on a band along the top,
// date-time and playback state along the bottom, scaled to the pane and
// shortened before they collide), the sound and recording marks, the state
// texts and status lines in the middle, and an emergency call's caption in
// its own colour with the pane's border flashing.
//
// User-interface thread (painting).
class PaneOverlay {
  public:
    struct State {
        QSize size;
        QFont font;  // the caption font (its pixel size is chosen here)
        bool noTopBorder = false;
        bool noLeftBorder = false;
        bool selected = false;
        bool keyboardFocus = false;
        bool hidden = false;
        bool disabled = false;
        bool showPicture = false;  // a picture is shown (the captions of a frame)
        bool showName = true;
        bool showEvent = true;
        bool showDateTime = true;
        QString name;
        QColor nameColor = Qt::white;
        uint16_t event = 0;
        QString dateTime;
        bool audio = false;
        QString statusCaption;
        QStringList statusLines;
        // The recorder of the camera is not connected: these lines, whole,
        // over everything else in the middle (PaneConnectionNotice).
        QStringList connectionNotice;
        QString emergency;         // an emergency call's caption; empty: none
        bool flashOn = false;      // the border's phase while the call lasts
        bool recording = false;
        long long recordingSeconds = 0;
    };

    // The emergency caption's colours: yellow on a dark red band.
    static QColor emergencyText() { return QColor(255, 230, 0); }
    static QColor emergencyBand() { return QColor(150, 0, 0, 215); }
    static QColor recordingColor() { return QColor(220, 20, 20); }

    static void paint(QPainter& p, const State& s);

  private:
    static void paintFrames(QPainter& p, const State& s);
    static int paintTopBand(QPainter& p, const State& s);  // the band's height
    static void paintMarks(QPainter& p, const State& s, int top);
    static void paintBottomBand(QPainter& p, const State& s);
    static void paintMiddle(QPainter& p, const State& s);
    static void paintConnectionNotice(QPainter& p, const State& s);
    static QRect paintEmergency(QPainter& p, const State& s);
};

}  // namespace display
