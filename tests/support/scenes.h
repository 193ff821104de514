#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Arguments of the scene program for screens the tests and the benchmark read.

// A dialog: the word to click among other words of several sizes.
inline std::vector<std::string> dialog_scene() {
    return {"--text", "200,150,28,Пропустить",
            "--text", "200,250,14,Нажмите кнопку, чтобы пропустить вступление и перейти к игре.",
            "--text", "900,600,20,Отмена",
            "--text", "1500,900,12,Версия 1.2.3"};
}

// A page of running Russian text with a button-like word below it.
inline std::vector<std::string> document_scene() {
    const std::vector<std::string> lines{
        "Тихий вечер опустился на город, и улицы постепенно опустели.",
        "Старый мастер закрыл мастерскую, погасил свет и вышел во двор.",
        "Он давно привык к этой тишине и любил её больше шумного дня.",
        "Над крышами зажглись первые звёзды, а ветер принёс запах дождя.",
        "Завтра снова будет работа: заказы, письма, новые ученики.",
        "Но сейчас можно просто постоять у ворот и ни о чём не думать.",
        "Где-то вдалеке залаяла собака, и её голос быстро затих.",
        "Мастер улыбнулся, поправил шарф и медленно пошёл домой."};
    std::vector<std::string> args{"--fill", "f4f1ea"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        args.push_back("--text");
        args.push_back("160," + std::to_string(120 + 44 * i) + ",16," + lines[i]);
    }
    args.insert(args.end(), {"--rect", "860,640,220,60,d0d0d0", "--text", "880,652,22,Пропустить"});
    return args;
}

// Small text on a tinted background, next to coloured blocks.
inline std::vector<std::string> panel_scene() {
    return {"--fill", "dde6ef",
            "--rect", "0,0,1920,48,3c4a5a",
            "--rect", "300,300,500,200,ffffff",
            "--text", "320,320,11,Настройки соединения",
            "--text", "320,360,11,Сервер: основной",
            "--text", "320,400,11,Порт: 8080",
            "--text", "1200,700,18,Продолжить"};
}

}  // namespace testing_support
