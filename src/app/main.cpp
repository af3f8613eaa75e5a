#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Strativo");
    QWidget window;
    window.setWindowTitle("Strativo");
    window.show();
    return app.exec();
}
