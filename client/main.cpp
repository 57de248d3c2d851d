#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    QMainWindow window;
    window.setWindowTitle("Corvane 2.50");
    window.resize(900, 640);
    window.show();
    return app.exec();
}
