#include "scenario/scnScenarioStates.h"

const char* StateDisplayName(int32_t state) {
  switch (state) {
    case ssCall: return "Вызов";
    case ssCallHeld: return "Вызов удержан";
    case ssDigitsBlocked: return "Блокировка цифр";
    case ssLanguageChoice: return "Выбор языка";
    case ssWaitPin: return "Ожидание ПИН";
    case ssEnterPin: return "Ввод ПИН";
    case ssOpenPin: return "Открытие ПИН";
    case ssWaitChoice: return "Ожидание выбора";
    case ssWaitNumber: return "Ожидание номера";
    case ssEnterNumber: return "Ввод номера";
    case ssConvertNumber: return "Преобразование номера";
    case ssTarification: return "Тарификация";
    case ssDialOut: return "Набор номера в линию";
    case ssWaitAnswer: return "Ожидание ответа";
    case ssTalk: return "Разговор";
    case ssTalkLogging: return "Протоколирование разговора";
    case ssPrepareService: return "Подготовка сервиса";
    case ssService: return "Сервис";
    case ssCloseSession: return "Закрытие сессии";
    case ssEmergencyClose: return "Аварийное закрытие сессии";
    case ssCloseOnHangupA: return "Закрытие сессии по отбою А";
    case ssCloseTarSession: return "Закрытие тарификационной сессии";
    case ssWaitRedirectList: return "Ожидание списка переадрисаций";
    case ssRedirect: return "Переадресация";
    default: return "";
  }
}
