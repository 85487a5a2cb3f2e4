#include "core/sound_manager.h"

#include "base/services.h"
#include "engine/audio.h"
#include "engine/systems.h"
#include "store/keys.h"

namespace muatan {

void SoundManager::Register(ClassBuilder<SoundManager>& c) {
  c.Field("audiosource", &SoundManager::audiosource)
      .Field("soundklakson", &SoundManager::soundklakson)
      .Field("hideUI", &SoundManager::hideUI)
      .Field("m_steer", &SoundManager::m_steer)
      .Field("obj_hujan", &SoundManager::obj_hujan)
      .Field("obj_lampu", &SoundManager::obj_lampu);
}

void SoundManager::OnStart() {
  // The player the horn plays on is the one on the named node.
  if (SceneNode* node = FieldTraits<Ref<AudioSource>>::NodeOf(audiosource)) audiosource = node->GetRef<AudioSource>();

  // Any other stored value leaves both controls as they were; at() throws if the list has fewer
  // than two entries.
  const std::string steer = Prefs().GetString(keys::kSettingSteer);
  if (steer == "steer") {
    m_steer.at(0)->SetActive(true);
    m_steer.at(1)->SetActive(false);
  } else if (steer == "keypad") {
    m_steer.at(0)->SetActive(false);
    m_steer.at(1)->SetActive(true);
  }

  obj_hujan->SetActive(Prefs().GetInt(keys::kHujan) == kRainy);
}

void SoundManager::OnFrame() {
  const Input& input = InputOf(GetEngine());
  if (input.GetKey(kKeyKlakson)) {
    if (AudioSource* player = audiosource.Get()) AudioOf(GetEngine()).PlayOneShot(*player, soundklakson, 1.0f);
  }
  if (input.GetKeyDown(kKeyHideUI))
    for (NodeRef& node : hideUI) node->SetActive(!node->ActiveSelf());
  if (input.GetKeyDown(kKeyLampu)) obj_lampu->SetActive(!obj_lampu->ActiveSelf());
}

}  // namespace muatan
